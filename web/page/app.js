// The window: every control of every screen is on the page from the start, and each menu
// command shows, fills and hides them as the desktop's screens do. The numbers, the store and
// the files are the core's, compiled to WebAssembly.

import DeterminantiModule from './determinanti.js';
import { MessageDlg, ShowException, ShowMessage, mrYes } from './dialogs.js';
import { Grid } from './grid.js';
import { MenuBar, SetEnabled } from './menu.js';

const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder();

let core = null;
let grid = null;
// 1 on the save-data screen, 2 on the save-result screen.
let SaveMode = 0;
// What the last successful Calculate showed: the save screens show and save it.
let LastComputation = { order: 0, cells: [], value: '' };
// The file last chosen or dropped on the file-selection screen.
let chosenFile = null;
// Reading a file takes the browser a moment, in which the user may choose another file or
// another screen: only the newest load still meant for the screen on view may change it.
let loadTicket = 0;
// The folder chosen on a save screen, where the browser lets a page write into one (the
// File System Access API); without one a save is a download.
let chosenFolder = null;

// An error of the core, with the message that the error box shows.
class CoreError extends Error {}

function Check(result) {
  if (result.error) throw new CoreError(decoder.decode(result.message));
  return result;
}

// Every handler runs through here: what escapes it goes to the error box, and the page goes on.
function Guarded(handler) {
  return async (...args) => {
    try {
      await handler(...args);
    } catch (error) {
      await ShowException(error instanceof CoreError ? error.message : String(error));
    }
  };
}

function Show(element) {
  element.hidden = false;
}
function Hide(element) {
  element.hidden = true;
}

// Announces a result to a screen reader, also when the same text comes twice.
let announcing = 0;
function Announce(text) {
  const region = $('Announcer');
  region.textContent = '';
  clearTimeout(announcing);
  announcing = setTimeout(() => (region.textContent = text), 50);
}

function SetSaveCommandsEnabled(enabled) {
  SetEnabled($('Salveazdateinfiier1'), enabled);
  SetEnabled($('Salveazrezultatul1'), enabled);
}

function ShowGrid(visible) {
  $('Work').hidden = !visible;
}

// The decimal separator of the browser's first language, as the desktop takes the locale's:
// one character, "." where the language writes something longer or outside ASCII.
function SeparatorOfLanguage() {
  const language = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
  try {
    const part = new Intl.NumberFormat(language).formatToParts(1.5).find((p) => p.type === 'decimal');
    if (part && part.value.length === 1 && part.value.charCodeAt(0) < 128) return part.value;
  } catch (error) {
    // An unknown language tag: the default below.
  }
  return '.';
}

// ---- the screen reset

function HideAll() {
  for (const id of ['Button5', 'Button7', 'Button8', 'Button1', 'OrderRow', 'FileChooser',
    'SaveFields', 'Label3', 'Label4', 'Label6', 'Label7', 'LabeledEdit3Box', 'LabeledEdit4Box',
    'Work', 'MethodHelp', 'Image2', 'StaticText2']) {
    Hide($(id));
  }
  SetEnabled($('Calculeaz1'), false);
  ++loadTicket;
  document.body.classList.remove('start');
  // What was announced, or is about to be, belongs to the screen that is gone.
  clearTimeout(announcing);
  $('Announcer').textContent = '';
}

// ---- manual entry

function Introduceredate1Click() {
  HideAll();
  SetSaveCommandsEnabled(false);
  grid.SetEnabled(true);
  $('ComboBox1').selectedIndex = 0;
  Show($('OrderRow'));
  $('ComboBox1').focus();
}

function ComboBox1Change() {
  const position = $('ComboBox1').selectedIndex - 1;
  if (position < 0) {
    // No order chosen: nothing to type into and nothing to compute; Order follows the box.
    core.setOrder(0);
    for (const id of ['Label6', 'Button7', 'LabeledEdit3Box', 'LabeledEdit4Box']) Hide($(id));
    ShowGrid(false);
    SetEnabled($('Calculeaz1'), false);
    return;
  }
  Show($('Label6'));
  core.setOrder(position + 1);
  grid.SetOrder(position + 1);
  ShowGrid(true);
  Show($('Button7'));
  SetEnabled($('Calculeaz1'), true);
  Hide($('LabeledEdit3Box'));
  Hide($('LabeledEdit4Box'));
}

// ---- the Calculate command

function Position(i, j) {
  return '(' + core.integerText(i) + ',' + core.integerText(j) + ')';
}

// Tests every cell in scan order and stores each number into the core's matrix; one box for
// each empty or malformed cell. A number beyond the Double range ends the scan with its error.
async function ReadGrid() {
  let result = true;
  const n = core.order();
  for (let i = 1; i <= n; ++i) {
    for (let j = 1; j <= n; ++j) {
      const text = grid.Cell(i - 1, j - 1);
      if (text === '') {
        await ShowMessage('Nu ati introdus elementul din pozitia ' + Position(i, j) + '!');
        result = false;
        continue;
      }
      const stored = core.storeCell(i - 1, j - 1, text);
      if (stored.error === 'convert') {
        await ShowMessage('Elementul din pozitia ' + Position(i, j) + ' nu este un numar real!');
        result = false;
      } else {
        Check(stored);
      }
    }
  }
  return result;
}

async function Calculate() {
  if ($('Work').hidden || $('Button7').hidden) return;
  if (await ReadGrid()) {
    const computed = Check(core.calculate());
    $('LabeledEdit3').value = computed.text;
    $('LabeledEdit4').value = computed.milliseconds;
    Show($('LabeledEdit4Box'));
    SetSaveCommandsEnabled(true);
    const n = core.order();
    const cells = [];
    for (let r = 0; r < n; ++r) for (let c = 0; c < n; ++c) cells.push(grid.Cell(r, c));
    LastComputation = { order: n, cells, value: computed.text };
    Announce('Valoarea determinantului este ' + computed.text + '. Durata executiei [milisecunde]: ' +
      computed.milliseconds);
  } else {
    $('LabeledEdit3').value = 'EROARE!';
    SetSaveCommandsEnabled(false);
    Announce('Valoarea determinantului este EROARE!');
  }
  Show($('LabeledEdit3Box'));
}

// ---- loading a data file

// The file's first bytes, as many as a read can look at (see kDataFileReadLimit), read by
// slices, stopping early once the lines that a read needs are in or one line is too long for
// it: a huge file is never read whole.
async function ReadFirstBytes(file) {
  const limit = Math.min(file.size, core.DataFileReadLimit);
  const lineLimit = core.MaxDataLineLength;
  const linesNeeded = core.MaxOrder + 1;
  const parts = [];
  let total = 0;
  let lines = 0;
  let lineLength = 0;
  let enough = false;
  while (total < limit && !enough) {
    let chunk;
    try {
      chunk = new Uint8Array(await file.slice(total, Math.min(limit, total + (1 << 20))).arrayBuffer());
    } catch (error) {
      // The file went away after it was chosen, or may not be read.
      throw new CoreError(core.ioErrorMessage(error && error.name === 'NotFoundError' ? 2 : 5));
    }
    if (chunk.length === 0) break;
    parts.push(chunk);
    total += chunk.length;
    for (let k = 0; k < chunk.length && !enough; ++k) {
      if (chunk[k] === 10) {
        lineLength = 0;
        enough = ++lines >= linesNeeded;
      } else {
        // The byte-order mark and the CR of a line end are room enough above the limit.
        enough = ++lineLength > lineLimit + 4;
      }
    }
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

async function LoadDataFile(file) {
  const ticket = ++loadTicket;
  const stale = () => ticket !== loadTicket;
  const bytes = await ReadFirstBytes(file).catch((error) => {
    if (stale()) return null;
    throw error;
  });
  if (stale()) return;
  Check(core.readDataFile(bytes));
  const n = core.order();
  Show($('Label3'));
  $('Label4').textContent = 'Ordinul determinantului este n=' + core.integerText(n);
  Show($('Label4'));
  grid.SetOrder(n);
  for (let r = 0; r < n; ++r) for (let c = 0; c < n; ++c) grid.SetCell(r, c, core.entryText(r, c));
  // A value and a duration on screen belong to the matrix shown before.
  Hide($('LabeledEdit3Box'));
  Hide($('LabeledEdit4Box'));
  ShowGrid(true);
  Show($('Button7'));
  SetEnabled($('Calculeaz1'), true);
  // The focus stays on the chooser; a reader is told what came in.
  Announce($('Label4').textContent);
}

function Incarcdatedinfisier1Click() {
  HideAll();
  SetSaveCommandsEnabled(false);
  grid.SetEnabled(true);
  Show($('FileChooser'));
  $('FileInput').focus();
}

async function FileChosen(file) {
  chosenFile = file;
  Show($('Button5'));
  $('Button5').disabled = !file;
  if (file) await LoadDataFile(file);
}

async function Button5Click() {
  if (chosenFile) await LoadDataFile(chosenFile);
  else await ShowMessage('Nu ati selectat niciun fisier!');
}

// ---- the save screens

function ShowSaveScreen() {
  const n = LastComputation.order;
  $('Label4').textContent = 'Ordinul determinantului este n=' + core.integerText(n);
  Show($('Label4'));
  grid.SetOrder(n);
  for (let r = 0; r < n; ++r) for (let c = 0; c < n; ++c) grid.SetCell(r, c, LastComputation.cells[r * n + c]);
  grid.SetEnabled(false);
  ShowGrid(true);
  Show($('SaveFields'));
  $('FolderRow').hidden = typeof window.showDirectoryPicker !== 'function';
}

async function ChooseFolderClick() {
  let folder;
  try {
    folder = await window.showDirectoryPicker({ id: 'determinanti', mode: 'readwrite' });
  } catch (error) {
    if (error && error.name === 'AbortError') return;  // the user closed the picker
    throw new CoreError(core.ioErrorMessage(5));
  }
  chosenFolder = folder;
  $('LabeledEdit1').value = folder.name;
  Show($('LabeledEdit1Box'));
}

function Salveazdateinfiier1Click() {
  SaveMode = 1;
  HideAll();
  Show($('Label3'));
  ShowSaveScreen();
  Show($('Button8'));
  $('LabeledEdit2').focus();
}

function Salveazrezultatul1Click() {
  SaveMode = 2;
  HideAll();
  $('Label7').textContent = 'Valoarea determinantului este ' + LastComputation.value;
  Show($('Label7'));
  ShowSaveScreen();
  Show($('Button1'));
  $('LabeledEdit2').focus();
}

function LabeledEdit2Change() {
  const button = SaveMode === 1 ? $('Button8') : $('Button1');
  button.disabled = $('LabeledEdit2').value === '';
}

// The file goes to the browser's downloads, named as typed plus ".txt", nothing trimmed.
function Download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Into the chosen folder, replacing a file of that name; the browser's refusals read as the
// desktop's I/O errors: a name it does not allow is "Invalid filename", no permission is
// "File access denied", a full disk "I/O error 112".
async function WriteIntoFolder(folder, name, bytes) {
  try {
    const file = await folder.getFileHandle(name, { create: true });
    const writable = await file.createWritable();
    await writable.write(bytes);
    await writable.close();
  } catch (error) {
    const code = error instanceof TypeError ? 3 : error && error.name === 'QuotaExceededError' ? 112 : 5;
    throw new CoreError(core.ioErrorMessage(code));
  }
}

// A file written into the folder is announced as the desktop announces a save; a download
// is the browser's to tell, and whether it lands is its too.
async function Save(bytes) {
  const name = $('LabeledEdit2').value + '.txt';
  if (chosenFolder && !$('LabeledEdit1Box').hidden) {
    await WriteIntoFolder(chosenFolder, name, bytes);
    Announce('Fisierul ' + name + ' a fost salvat');
  } else {
    Download(name, bytes);
  }
  // Emptying the name greys the button, as the desktop's change handler does. The button
  // pressed from the keyboard would take the focus with it into nowhere: it goes to the
  // name, where the next save starts.
  const pressed = document.activeElement;
  $('LabeledEdit2').value = '';
  LabeledEdit2Change();
  if (pressed && pressed.disabled) $('LabeledEdit2').focus();
}

async function Button8Click() {
  const bytes = core.lastDataFile();
  if (bytes.error) Check(bytes);
  await Save(bytes);
}

async function Button1Click() {
  await Save(core.resultFile(LastComputation.value));
}

// ---- help and exit

const kReturn = '\n';

function Descriereametodei1Click() {
  HideAll();
  $('StaticText1').textContent =
    'Calculul determinantului se face folosind un algoritm recursiv care are la baza ' +
    'dezvoltarea unui determinant dupa o linie (coloana). ' + kReturn +
    'Aplicatia foloseste dezvoltarea determinantului dupa prima linie. ' + kReturn +
    'Formula de calcul este:';
  Show($('MethodHelp'));
  $('StaticText1').focus();
}

function Utilizareaaplicatiei1Click() {
  HideAll();
  const paragraphs = [
    'Aplicatia permite calcularea valorii determinantilor de ordin cel mult 10.',
    'Datele de intrare (ordinul determinantului si elementele acestuia) pot fi introduse in ' +
      'momentul executiei sau pot fi incarcate dintr-un fisier text.',
    'Structura fisierului este naturala: pe prima linie se scrie ordinul determinantului, ' +
      'liniile urmatoare cuprinzand elementele, separate cu spatiu, organizate pe linii si coloane.',
    'Aplicatia permite salvarea datelor (ordinul si elemetele determinantului) si a ' +
      'rezultatului (valoarea determinantului) in fisiere text (cu extensia .txt).',
    'Pentru numerele reale cu zecimale, marca zecimala ("." sau ",") trebuie sa fie in ' +
      'corcondanta cu configurarea sistemului de operare.',
    'Aplicatia afiseaza si timpul de executie (in milisecunde). Acesta este semnificativ ' +
      'pentru valori mari ale ordinului determinantului (n>7).',
  ];
  $('StaticText2').textContent = paragraphs.map((p) => '\u00bb' + p).join(kReturn + kReturn);
  Show($('StaticText2'));
  $('StaticText2').focus();
}

async function Iesire1Click() {
  if ((await MessageDlg('Parasiti aplicatia?', true)) !== mrYes) return;
  HideAll();
  Show($('Image2'));
  document.body.classList.add('start');
  await MessageDlg('Acesta este modelul pentru Calcul Numeric!', false);
  // The program has ended: the page starts again as it first opened.
  location.reload();
}

// ---- start-up

async function Start() {
  core = await DeterminantiModule();
  core.setDecimalSeparator(SeparatorOfLanguage());
  window.addEventListener('languagechange', () => core.setDecimalSeparator(SeparatorOfLanguage()));
  grid = new Grid($('StringGrid1'));

  new MenuBar($('MainMenu1'), {
    Incarcdatedinfisier1: Guarded(Incarcdatedinfisier1Click),
    Salveazdateinfiier1: Guarded(Salveazdateinfiier1Click),
    Introduceredate1: Guarded(Introduceredate1Click),
    Iesire1: Guarded(Iesire1Click),
    Calculeaz1: Guarded(Calculate),
    Salveazrezultatul1: Guarded(Salveazrezultatul1Click),
    Descriereametodei1: Guarded(Descriereametodei1Click),
    Utilizareaaplicatiei1: Guarded(Utilizareaaplicatiei1Click),
  });
  $('ComboBox1').addEventListener('change', Guarded(ComboBox1Change));
  $('Button7').addEventListener('click', Guarded(Calculate));
  $('Button5').addEventListener('click', Guarded(Button5Click));
  $('FileInput').addEventListener('change', Guarded(() => FileChosen($('FileInput').files[0] || null)));
  $('LabeledEdit2').addEventListener('input', Guarded(LabeledEdit2Change));
  $('Button8').addEventListener('click', Guarded(Button8Click));
  $('Button1').addEventListener('click', Guarded(Button1Click));
  $('ChooseFolder').addEventListener('click', Guarded(ChooseFolderClick));

  // A file dropped anywhere on the file-selection screen opens as a chosen one does.
  const face = $('Canvas');
  face.addEventListener('dragover', (event) => {
    if ($('FileChooser').hidden) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    $('DropZone').classList.add('over');
  });
  face.addEventListener('dragleave', () => $('DropZone').classList.remove('over'));
  face.addEventListener('drop', Guarded(async (event) => {
    $('DropZone').classList.remove('over');
    if ($('FileChooser').hidden) return;
    event.preventDefault();
    const files = event.dataTransfer.files;
    if (!files || files.length === 0) return;
    $('FileInput').files = files;
    await FileChosen(files[0]);
  }));
  document.body.classList.add('start');
  document.body.dataset.ready = 'true';
}

Start().catch((error) => {
  document.body.dataset.ready = 'failed';
  throw error;
});
