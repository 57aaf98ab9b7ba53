#!/usr/bin/python3
"""Fills a folder with many empty files, for the tests and measurements of large folders.

Usage: make_folder.py FOLDER COUNT

The names are "file" and a number, numbered from 1 (file1 ... file100000), and a few folders
named "sub" and a number; the folder is made when missing. Made with os.open, a file a call,
so 100,000 take about a second.
"""
import os
import sys


def make(folder, count, folders=10):
    os.makedirs(folder, exist_ok=True)
    for i in range(1, count + 1):
        os.close(os.open(os.path.join(folder, f"file{i}"), os.O_CREAT | os.O_WRONLY, 0o644))
    for i in range(1, folders + 1):
        os.makedirs(os.path.join(folder, f"sub{i}"), exist_ok=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    make(sys.argv[1], int(sys.argv[2]))
