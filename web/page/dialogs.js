// The message boxes: each a modal alert dialog with the desktop box's caption, text and
// buttons, one at a time; the caller awaits the answer as the desktop's handler waits for it.

const box = () => document.getElementById('Box');

export const ApplicationTitle = 'Determinanti';

// A box lays out at most this many characters of its text and then "...", as on the desktop:
// a message may quote a whole megabyte line of a file.
const kMaxBoxText = 1000;

function shortened(text) {
  const characters = Array.from(text);
  return characters.length <= kMaxBoxText ? text : characters.slice(0, kMaxBoxText).join('') + '...';
}

// Shows one box and resolves with the result of the button pressed; Esc gives cancelResult.
function show({ caption, text, icon, buttons, cancelResult }) {
  const dialog = box();
  const returnTo = document.activeElement;
  // Counts the boxes shown, so that one box following another can be told apart.
  dialog.dataset.shown = String(Number(dialog.dataset.shown || 0) + 1);
  document.getElementById('BoxCaption').textContent = caption;
  document.getElementById('BoxText').textContent = text;
  const iconElement = document.getElementById('BoxIcon');
  iconElement.className = 'icon' + (icon ? ' icon-' + icon : '');
  iconElement.hidden = !icon;
  // The icon says what the box is; a reader is told it in the platform's words, as the
  // buttons are.
  iconElement.setAttribute('aria-label', icon === 'error' ? 'Error' : 'Question');
  const row = document.getElementById('BoxButtons');
  row.replaceChildren();
  return new Promise((resolve) => {
    const finish = (result) => {
      dialog.removeEventListener('cancel', onCancel);
      dialog.removeEventListener('keydown', onKey);
      dialog.close();
      if (returnTo && returnTo.isConnected && returnTo.offsetParent !== null) {
        returnTo.focus({ preventScroll: true });
      }
      resolve(result);
    };
    const onCancel = (event) => {
      event.preventDefault();
      finish(cancelResult);
    };
    // "&Yes" and "&No": the underlined letter presses its button, with Alt or without.
    const onKey = (event) => {
      if (event.ctrlKey || event.metaKey || event.key.length !== 1) return;
      const button = buttons.find((b) => b.letter && b.letter === event.key.toLowerCase());
      if (button) {
        event.preventDefault();
        finish(button.result);
      }
    };
    buttons.forEach((b) => {
      const element = document.createElement('button');
      element.type = 'button';
      element.className = 'push';
      if (b.letter) {
        const at = b.label.toLowerCase().indexOf(b.letter);
        element.append(b.label.slice(0, at));
        const u = document.createElement('u');
        u.textContent = b.label[at];
        element.append(u, b.label.slice(at + 1));
      } else {
        element.textContent = b.label;
      }
      element.addEventListener('click', () => finish(b.result));
      row.append(element);
    });
    dialog.addEventListener('cancel', onCancel);
    dialog.addEventListener('keydown', onKey);
    dialog.showModal();
    // The first button is the default one: Enter presses it as the box opens.
    row.firstElementChild.focus();
  });
}

export const mrOk = 'ok';
export const mrYes = 'yes';
export const mrNo = 'no';

// The ShowMessage box: the application title, no icon, "OK".
export function ShowMessage(text) {
  return show({
    caption: ApplicationTitle,
    text: shortened(text),
    icon: '',
    buttons: [{ label: 'OK', result: mrOk }],
    cancelResult: mrOk,
  });
}

// The confirmation box ("Confirm", a question mark, "Yes" and "No"), or with confirm false the
// custom box that looks like ShowMessage.
export function MessageDlg(text, confirm) {
  if (!confirm) return ShowMessage(text);
  return show({
    caption: 'Confirm',
    text: shortened(text),
    icon: 'question',
    buttons: [
      { label: 'Yes', letter: 'y', result: mrYes },
      { label: 'No', letter: 'n', result: mrNo },
    ],
    cancelResult: mrNo,
  });
}

// The error box: a full stop is added to a message whose last character is above ".".
//   "Floating point overflow" -> "Floating point overflow."; "EROARE!" and "x." stay.
export function ShowException(message) {
  let text = shortened(message);
  if (text !== '' && text.charCodeAt(text.length - 1) > 0x2e) text += '.';
  return show({
    caption: ApplicationTitle,
    text,
    icon: 'error',
    buttons: [{ label: 'OK', result: mrOk }],
    cancelResult: mrOk,
  });
}

export function BoxIsOpen() {
  return box().open;
}
