"""What the real-window test and the start-up measurement share."""
import subprocess


def stop(process, grace_s=5):
    """Asks a child process to end and kills it when it has not within grace_s seconds."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace_s)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
