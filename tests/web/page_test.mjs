// The web page in headless Chromium, used as a person uses it: found by role and name as a
// screen reader finds it, driven by keyboard where a person without a mouse would.
//
//   node tests/web/page_test.mjs SITE SCREENSHOTS
//
// SITE is the built page (build/web); it is served from a sub-folder, as a course page would
// host it, so that an address that is not relative fails. Screenshots go to
// SCREENSHOTS/web-*.png.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const site = path.resolve(process.argv[2] || 'build/web');
const shots = path.resolve(process.argv[3] || 'build/test/screenshots');
fs.mkdirSync(shots, { recursive: true });
const prefix = '/curs/calcul-numeric/determinanti/';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml' };

// ---- the static host

const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://host');
  if (!url.pathname.startsWith(prefix)) {
    response.writeHead(404).end();
    return;
  }
  const name = url.pathname.slice(prefix.length) || 'index.html';
  const file = path.join(site, name);
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const address = origin + prefix;

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const failures = [];
const requests = [];

// One named step: a failure is reported and the other steps still run. WEB_TEST_ONLY=text
// runs only the steps whose names hold it.
async function step(name, body) {
  if (process.env.WEB_TEST_ONLY && !name.includes(process.env.WEB_TEST_ONLY)) return;
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FAIL ${name}\n${error.stack || error}`);
  }
}

async function open(options = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 640 }, acceptDownloads: true,
    ...options });
  const page = await context.newPage();
  // Playwright catches the browser's file dialogs once something listens for them, which takes
  // a moment: listening from the start, a dialog opened by a key is never missed.
  page.on('filechooser', () => {});
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => failures.push('page error: ' + e.message));
  await page.goto(address);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// Also in a closed menu, to read its state.
const menu = (page, name) => page.getByRole('menuitem', { name, exact: true, includeHidden: true });
const cell = (page, i, j) => page.getByRole('textbox', { name: `Elementul din pozitia (${i},${j})` });
const valueBox = (page) => page.getByRole('textbox', { name: 'Valoarea determinantului este' });
const durationBox = (page) => page.getByRole('textbox', { name: 'Durata executiei [milisecunde]:' });
const nameField = (page) => page.getByRole('textbox', { name: 'Numele fisierului (fara extensie):' });

// A greyed command is clicked all the same, as a person may click it.
async function command(page, title, item) {
  await menu(page, title).click();
  await menu(page, item).click({ force: true });
}

// The open box: its role, caption (its name), text and buttons; pressed with the key given.
async function answerBox(page, key = 'Enter') {
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  const seen = {
    caption: await page.locator('#BoxCaption').textContent(),
    text: await page.locator('#BoxText').textContent(),
    buttons: await box.getByRole('button').allTextContents(),
    icon: (await box.getByRole('img').count()) ? await box.getByRole('img').getAttribute('aria-label') : '',
    name: await box.evaluate((b) => document.getElementById(b.getAttribute('aria-labelledby')).textContent),
  };
  const shown = await box.getAttribute('data-shown');
  await page.keyboard.press(key);
  // Closed, or closed and the next one open.
  await page.waitForFunction((count) => {
    const dialog = document.getElementById('Box');
    return !dialog.open || dialog.dataset.shown !== count;
  }, shown);
  return seen;
}

async function enterOrder(page, n) {
  await command(page, 'Fisiere', 'Introducere date');
  await page.getByRole('combobox', { name: 'Ordinul determinantului n=' }).selectOption(String(n));
}

async function fillGrid(page, rows) {
  for (let i = 0; i < rows.length; ++i) {
    for (let j = 0; j < rows[i].length; ++j) await cell(page, i + 1, j + 1).fill(rows[i][j]);
  }
}

async function saveAs(page, name, button) {
  await nameField(page).fill(name);
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: button, exact: true }).click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The contrast ratio of an element's text on the colour behind it (its own background, or the
// nearest ancestor's that has one).
async function contrastOf(locator) {
  return locator.evaluate((element) => {
    const rgb = (text) => text.match(/[\d.]+/g).map(Number);
    const luminance = ([r, g, b]) => {
      const f = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    let back = element;
    while (back && rgb(getComputedStyle(back).backgroundColor)[3] === 0) back = back.parentElement;
    const fg = luminance(rgb(getComputedStyle(element).color));
    const bg = luminance(rgb(getComputedStyle(back || document.body).backgroundColor));
    return (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
  });
}

const kMenus = {
  Fisiere: ['Incarcã date din fisier', 'Salveazã date in fisier', 'Introducere date', 'Iesire'],
  'Prelucrare date': ['Calculeazã', 'Salveazã rezultatul'],
  Ajutor: ['Descrierea metodei', 'Utilizarea aplicatiei'],
};
const kGreyedAtStart = ['Salveazã date in fisier', 'Calculeazã', 'Salveazã rezultatul'];

await step('the start page: the menu bar, its commands, the title and the background', async () => {
  const page = await open();
  assert.equal(await page.title(), 'Calculul Determinantilor');
  assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Calculul determinantilor');
  const bar = page.getByRole('menubar');
  assert.deepEqual(await bar.locator(':scope > li > [role="menuitem"]').allTextContents(), Object.keys(kMenus));
  for (const [title, items] of Object.entries(kMenus)) {
    await menu(page, title).click();
    const list = page.getByRole('menu', { name: title });
    assert.deepEqual(await list.getByRole('menuitem').allTextContents(), items);
    for (const item of items) {
      const disabled = await menu(page, item).getAttribute('aria-disabled');
      assert.equal(disabled === 'true', kGreyedAtStart.includes(item), item);
    }
    await page.keyboard.press('Escape');
    assert.ok(await list.isHidden());
  }
  assert.ok(await page.locator('#Image2').isVisible());
  assert.equal(await page.getByRole('textbox').count(), 0);
  // With a menu open, pointing at another title opens that one.
  await menu(page, 'Fisiere').click();
  await menu(page, 'Ajutor').hover();
  assert.ok(await page.getByRole('menu', { name: 'Ajutor' }).isVisible());
  assert.ok(await page.getByRole('menu', { name: 'Fisiere' }).isHidden());
  await page.keyboard.press('Escape');
  // A greyed command does nothing.
  await command(page, 'Prelucrare date', 'Calculeazã');
  assert.equal(await page.getByRole('alertdialog').count(), 0);
  await page.screenshot({ path: path.join(shots, 'web-start.png') });
});

await step('a typed determinant, by keyboard alone: Alt+F, N, the order, the cells, Calculeaza', async () => {
  const page = await open();
  await page.keyboard.press('Alt+f');
  assert.ok(await page.getByRole('menu', { name: 'Fisiere' }).isVisible());
  await page.keyboard.press('n');
  const order = page.getByRole('combobox', { name: 'Ordinul determinantului n=' });
  assert.ok(await order.evaluate((e) => e === document.activeElement));
  await page.keyboard.press('3');
  assert.equal(await order.inputValue(), '3');
  await page.keyboard.press('Tab');
  assert.ok(await cell(page, 1, 1).evaluate((e) => e === document.activeElement));
  // Across a row with the right arrow, down and back with the others.
  const rows = [['1', '2', '3'], ['4', '5', '6'], ['7', '8', '10']];
  for (let i = 0; i < 3; ++i) {
    for (let j = 0; j < 3; ++j) {
      await page.keyboard.type(rows[i][j]);
      if (j < 2) await page.keyboard.press('ArrowRight');
    }
    if (i < 2) {
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
    }
  }
  for (let i = 0; i < 3; ++i) {
    for (let j = 0; j < 3; ++j) assert.equal(await cell(page, i + 1, j + 1).inputValue(), rows[i][j]);
  }
  // The grid is one stop: Tab goes on to the command.
  await page.keyboard.press('Tab');
  const calculate = page.getByRole('button', { name: 'Calculeaza' });
  assert.ok(await calculate.evaluate((e) => e === document.activeElement));
  const outline = await calculate.evaluate((e) => getComputedStyle(e).outlineStyle);
  assert.notEqual(outline, 'none', 'the focus is visible');
  await page.keyboard.press('Enter');
  assert.equal(await valueBox(page).inputValue(), '-3');
  assert.match(await durationBox(page).inputValue(), /^\d+$/);
  assert.equal(await valueBox(page).getAttribute('readonly'), '');
  await page.waitForFunction(() => document.getElementById('Announcer').textContent !== '');
  assert.match(await page.getByRole('status').textContent(), /^Valoarea determinantului este -3\. Durata executiei \[milisecunde\]: \d+$/);
  for (const item of ['Salveazã date in fisier', 'Salveazã rezultatul']) {
    assert.equal(await menu(page, item).getAttribute('aria-disabled'), null, item);
  }
  await page.screenshot({ path: path.join(shots, 'web-manual-entry.png') });
  // The save by keyboard: Alt+F, S, the name, Tab to the button, Enter.
  await page.keyboard.press('Alt+f');
  await page.keyboard.press('s');
  assert.ok(await nameField(page).evaluate((e) => e === document.activeElement));
  await page.keyboard.type('tastatura');
  await page.keyboard.press('Tab');
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.equal(download.suggestedFilename(), 'tastatura.txt');
  // The button greys with the name emptied; the focus waits in the name for the next one.
  assert.ok(await nameField(page).evaluate((e) => e === document.activeElement));
  assert.deepEqual(fs.readFileSync(await download.path()), Buffer.from('3\r\n1 2 3\r\n4 5 6\r\n7 8 10\r\n'));
  // A help page by its letters: Alt+A, U; the arrow keys and Enter in a menu do the same.
  await page.keyboard.press('Alt+a');
  await page.keyboard.press('u');
  assert.ok(await page.locator('#StaticText2').evaluate((e) => e === document.activeElement));
  await page.keyboard.press('Alt+a');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.ok(await page.locator('#StaticText1').isVisible());
  // Esc closes a menu and gives the focus back to its title.
  await page.keyboard.press('Alt+p');
  await page.keyboard.press('Escape');
  assert.ok(await menu(page, 'Prelucrare date').evaluate((e) => e === document.activeElement));
});

await step('the grid check: one box per bad cell in scan order, then EROARE!', async () => {
  const page = await open();
  await enterOrder(page, 2);
  await fillGrid(page, [['1', 'a'], ['', '4']]);
  await page.getByRole('button', { name: 'Calculeaza' }).click();
  const first = await answerBox(page);
  assert.deepEqual(first, { caption: 'Determinanti', name: 'Determinanti', buttons: ['OK'], icon: '',
    text: 'Elementul din pozitia (1,2) nu este un numar real!' });
  const second = await answerBox(page, 'Escape');
  assert.equal(second.text, 'Nu ati introdus elementul din pozitia (2,1)!');
  await valueBox(page).waitFor();
  assert.equal(await valueBox(page).inputValue(), 'EROARE!');
  assert.ok(await durationBox(page).isHidden());
  // A cell of blanks is no empty cell; a number beyond the Double range stops the scan.
  await fillGrid(page, [['1e309', ' '], ['', '']]);
  await page.getByRole('button', { name: 'Calculeaza' }).click();
  const overflow = await answerBox(page);
  assert.equal(overflow.text, 'Floating point overflow.');
  assert.equal(overflow.icon, 'Error');
  assert.equal(await page.getByRole('alertdialog').isVisible(), false);
  await fillGrid(page, [['1', ' '], ['', '2']]);
  await page.getByRole('button', { name: 'Calculeaza' }).click();
  assert.equal((await answerBox(page)).text, 'Elementul din pozitia (1,2) nu este un numar real!');
  assert.equal((await answerBox(page)).text, 'Nu ati introdus elementul din pozitia (2,1)!');
  // The order-2 example of exact products.
  await fillGrid(page, [['100000001', '100000000'], ['100000000', '99999999']]);
  await menu(page, 'Prelucrare date').click();
  await menu(page, 'Calculeazã').click();
  assert.equal(await valueBox(page).inputValue(), '-1');
});

await step('a block pasted with Ctrl+V fills the cells from the one it lands in', async () => {
  const page = await open({ permissions: ['clipboard-read', 'clipboard-write'] });
  await enterOrder(page, 3);
  await cell(page, 1, 2).fill('x');
  await cell(page, 2, 2).click();
  await page.evaluate(() => navigator.clipboard.writeText('1\t\t3\r\n4  5\n7 8 10\n'));
  await page.keyboard.press('Control+V');
  const got = [];
  for (let i = 1; i <= 3; ++i) for (let j = 1; j <= 3; ++j) got.push(await cell(page, i, j).inputValue());
  // Clipped to the grid; a tab-separated line keeps its empty cell.
  assert.deepEqual(got, ['', 'x', '', '', '1', '', '', '4', '5']);
});

// The desktop writer's bytes for the example (files_test and datafile_bytes_test hold the
// writer to them).
const kExample = '3\r\n1 2 3\r\n4 5 6.5\r\n-7 0.1 1E20\r\n';

await step('a file opened, computed and both saves downloaded byte for byte', async () => {
  const page = await open();
  await command(page, 'Fisiere', 'Incarcã date din fisier');
  const chooser = page.getByLabel('Selectati fisierul:');
  assert.ok(await chooser.evaluate((e) => e === document.activeElement));
  assert.equal(await chooser.getAttribute('accept'), '.txt,text/plain');
  // Enter on the focused chooser opens the browser's file dialog.
  const [dialog] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Enter')]);
  await dialog.setFiles({ name: 'exemplu.txt', mimeType: 'text/plain', buffer: Buffer.from(kExample) });
  await page.getByText('Ordinul determinantului este n=3', { exact: true }).waitFor();
  assert.ok(await page.getByText('Matricea este:').isVisible());
  await page.waitForFunction(() => document.getElementById('Announcer').textContent !== '');
  assert.equal(await page.getByRole('status').textContent(), 'Ordinul determinantului este n=3');
  assert.equal(await cell(page, 3, 3).inputValue(), '1E20');
  assert.equal(await cell(page, 2, 3).inputValue(), '6.5');
  await page.getByRole('button', { name: 'Calculeaza' }).click();
  // 5E20 - 8E20, the rest lost below the 15th digit.
  assert.equal(await valueBox(page).inputValue(), '-3E20');
  await page.screenshot({ path: path.join(shots, 'web-loaded.png') });
  // A cell changed after the computation is not what the save screens show or write.
  await cell(page, 1, 1).fill('9');

  await command(page, 'Fisiere', 'Salveazã date in fisier');
  assert.ok(await nameField(page).evaluate((e) => e === document.activeElement));
  assert.equal(await cell(page, 1, 1).inputValue(), '1');
  assert.ok(await cell(page, 1, 1).isDisabled());
  const data = await saveAs(page, 'date', 'Salveaza');
  assert.equal(data.name, 'date.txt');
  assert.deepEqual(data.bytes, Buffer.from(kExample, 'latin1'));
  assert.equal(await nameField(page).inputValue(), '');
  assert.ok(await page.getByRole('button', { name: 'Salveaza', exact: true }).isDisabled());

  await command(page, 'Prelucrare date', 'Salveazã rezultatul');
  assert.ok(await page.getByText('Valoarea determinantului este -3E20', { exact: true }).isVisible());
  const result = await saveAs(page, 'abc.txt', 'Salveaza rezultatul');
  assert.equal(result.name, 'abc.txt.txt');
  assert.deepEqual(result.bytes, Buffer.from('-3E20\r\n'));
  await page.screenshot({ path: path.join(shots, 'web-save.png') });
});

await step('where the browser lets a page write into a folder, a save may go there instead', async () => {
  const page = await open();
  // The folder picker answers with a folder of the page's own private file system.
  await page.evaluate(() => {
    window.showDirectoryPicker = async () =>
      (await navigator.storage.getDirectory()).getDirectoryHandle('curs', { create: true });
  });
  await enterOrder(page, 2);
  await fillGrid(page, [['1', '2'], ['3', '4.5']]);
  // The save screen opened at once after the computation: its value is not announced there.
  await page.evaluate(async () => {
    document.getElementById('Button7').click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    document.getElementById('Salveazdateinfiier1').click();
  });
  assert.ok(await nameField(page).isVisible());
  await page.waitForTimeout(200);
  assert.equal(await page.getByRole('status').textContent(), '');
  await page.getByRole('button', { name: 'Selectati calea:' }).click();
  assert.equal(await page.getByRole('textbox', { name: 'Calea fisierului:' }).inputValue(), 'curs');
  await nameField(page).fill('date');
  await page.getByRole('button', { name: 'Salveaza', exact: true }).click();
  await page.waitForFunction(() => document.getElementById('LabeledEdit2').value === '');
  await page.waitForFunction(() => document.getElementById('Announcer').textContent !== '');
  assert.equal(await page.getByRole('status').textContent(), 'Fisierul date.txt a fost salvat');
  const written = await page.evaluate(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('curs');
    return Array.from(new Uint8Array(await (await (await folder.getFileHandle('date.txt')).getFile()).arrayBuffer()));
  });
  assert.deepEqual(Buffer.from(written), Buffer.from('2\r\n1 2\r\n3 4.5\r\n'));
  // A name the folder refuses is the desktop's "Invalid filename", and the name stays.
  await nameField(page).fill('a/b');
  await page.getByRole('button', { name: 'Salveaza', exact: true }).click();
  assert.equal((await answerBox(page)).text, 'Invalid filename.');
  assert.equal(await nameField(page).inputValue(), 'a/b');
});

await step('files that cannot be read: the error box with the reader\'s message, nothing changes', async () => {
  const page = await open();
  await command(page, 'Fisiere', 'Incarcã date din fisier');
  const chooser = page.getByLabel('Selectati fisierul:');
  const cases = [
    ['3 \r\n1 2 3\r\n', "'3 ' is not a valid integer value."],
    ['2\r\n1 2,5\r\n3 4\r\n', "'2,5' is not a valid floating point value."],
    ['1\r\n1e400\r\n', 'Floating point overflow.'],
    ['12\r\n', 'Ordinul determinantului din fisier trebuie sa fie intre 1 si 10!'],
  ];
  for (const [bytes, message] of cases) {
    await chooser.setInputFiles({ name: 'rau.txt', mimeType: 'text/plain', buffer: Buffer.from(bytes) });
    const box = await answerBox(page);
    assert.equal(box.text, message);
    assert.ok(await page.getByText('Matricea este:').isHidden());
  }
  // A 40 MB file with an endless first line is refused after its first megabytes.
  const reads = await page.evaluate(async () => {
    const big = new File([new Uint8Array(40 << 20).fill(49)], 'mare.txt', { type: 'text/plain' });
    let sliced = 0;
    const slice = Blob.prototype.slice;
    Blob.prototype.slice = function (start, end) {
      sliced = Math.max(sliced, end);
      return slice.call(this, start, end);
    };
    const input = document.getElementById('FileInput');
    const transfer = new DataTransfer();
    transfer.items.add(big);
    input.files = transfer.files;
    input.dispatchEvent(new Event('change'));
    await new Promise((resolve) => {
      const wait = () => (document.getElementById('Box').open ? resolve() : setTimeout(wait, 20));
      wait();
    });
    Blob.prototype.slice = slice;
    return sliced;
  });
  assert.equal((await answerBox(page)).text, 'Linia 1 din fisier este prea lunga!');
  assert.ok(reads <= 2 << 20, `read ${reads} bytes of 40 MB`);
  // "Deschide" opens the chosen file again.
  await chooser.setInputFiles({ name: 'bun.txt', mimeType: 'text/plain', buffer: Buffer.from('1\r\n5\r\n') });
  await page.getByText('Ordinul determinantului este n=1', { exact: true }).waitFor();
  await cell(page, 1, 1).fill('9');
  await page.getByRole('button', { name: 'Deschide' }).click();
  await page.waitForFunction(() => document.querySelector('#StringGrid1 input').value === '5');
});

await step('a file dropped on the file-selection screen opens', async () => {
  const page = await open();
  await command(page, 'Fisiere', 'Incarcã date din fisier');
  const transfer = await page.evaluateHandle(() => {
    const t = new DataTransfer();
    t.items.add(new File(['2\n1 2\n3 4'], 'tras.txt', { type: 'text/plain' }));
    return t;
  });
  await page.locator('#DropZone').dispatchEvent('dragover', { dataTransfer: transfer });
  await page.locator('#DropZone').dispatchEvent('drop', { dataTransfer: transfer });
  await page.getByText('Ordinul determinantului este n=2', { exact: true }).waitFor();
  assert.equal(await cell(page, 2, 2).inputValue(), '4');
});

await step('a file still being read when the user moves on changes nothing: the newest choice shows, on its own screen', async () => {
  const page = await open();
  // Each read of a file waits until the test lets it go, as from a slow disk; let(k) lets the
  // k-th go and waits until the page has done with it.
  await page.evaluate(() => {
    const arrayBuffer = Blob.prototype.arrayBuffer;
    window.heldReads = [];
    Blob.prototype.arrayBuffer = function () {
      return new Promise((resolve, reject) => window.heldReads.push(() => arrayBuffer.call(this).then(resolve, reject)));
    };
    window.letRead = async (k) => {
      await window.heldReads[k]();
      await new Promise((resolve) => setTimeout(resolve, 100));
    };
  });
  await command(page, 'Fisiere', 'Incarcã date din fisier');
  const chooser = page.getByLabel('Selectati fisierul:');
  await chooser.setInputFiles({ name: 'intai.txt', mimeType: 'text/plain', buffer: Buffer.from('2\r\n1 2\r\n3 4\r\n') });
  await chooser.setInputFiles({ name: 'apoi.txt', mimeType: 'text/plain', buffer: Buffer.from('1\r\n7\r\n') });
  await page.waitForFunction(() => window.heldReads.length === 2);
  // The file chosen first comes in last.
  await page.evaluate(() => window.letRead(1));
  await page.evaluate(() => window.letRead(0));
  assert.ok(await page.locator('#Label4').isVisible());
  assert.equal(await page.locator('#Label4').textContent(), 'Ordinul determinantului este n=1');
  assert.equal(await cell(page, 1, 1).inputValue(), '7');
  assert.equal(await cell(page, 2, 2).count(), 0);
  // A file that comes in after the user went on to another screen, and one that fails there.
  for (const bytes of ['2\r\n1 2\r\n3 4\r\n', '2\r\n1\r\n']) {
    await command(page, 'Fisiere', 'Incarcã date din fisier');
    await chooser.setInputFiles({ name: 'tarziu.txt', mimeType: 'text/plain', buffer: Buffer.from(bytes) });
    await page.waitForFunction(() => window.heldReads.length === 3);
    await command(page, 'Fisiere', 'Introducere date');
    await page.evaluate(() => window.letRead(2));
    await page.evaluate(() => window.heldReads.pop());
    assert.ok(await page.getByRole('combobox', { name: 'Ordinul determinantului n=' }).isVisible());
    // Neither the matrix nor its order ("Matricea este:", "Ordinul determinantului este n=").
    for (const label of ['#Label3', '#Label4']) assert.ok(await page.locator(label).isHidden(), label);
    assert.equal(await page.getByRole('button', { name: 'Calculeaza' }).count(), 0);
    assert.equal(await menu(page, 'Calculeazã').getAttribute('aria-disabled'), 'true');
    assert.equal(await page.getByRole('alertdialog').count(), 0);
  }
});

await step('the help pages: their texts and the formula with its text alternative', async () => {
  const page = await open();
  await command(page, 'Ajutor', 'Descrierea metodei');
  const method = page.locator('#StaticText1');
  assert.equal(await method.evaluate((e) => e.textContent),
    'Calculul determinantului se face folosind un algoritm recursiv care are la baza dezvoltarea ' +
    'unui determinant dupa o linie (coloana). \nAplicatia foloseste dezvoltarea determinantului ' +
    'dupa prima linie. \nFormula de calcul este:');
  const formula = page.getByRole('img', { name: /^Determinantul de ordin n, cu liniile a11 a12/ });
  assert.ok(await formula.isVisible());
  assert.ok(await formula.evaluate((img) => img.complete && img.naturalWidth === 960));
  await page.screenshot({ path: path.join(shots, 'web-method-help.png') });
  // Twice in a row shows the text once.
  await command(page, 'Ajutor', 'Descrierea metodei');
  assert.equal((await method.textContent()).split('Formula de calcul').length, 2);

  await command(page, 'Ajutor', 'Utilizarea aplicatiei');
  assert.ok(await method.isHidden());
  const usage = await page.locator('#StaticText2').textContent();
  const paragraphs = usage.split('\n\n');
  assert.equal(paragraphs.length, 6);
  assert.ok(paragraphs.every((p) => p.startsWith('\u00bb') && p[1] !== ' '));
  assert.equal(paragraphs[0], '\u00bbAplicatia permite calcularea valorii determinantilor de ordin cel mult 10.');
  assert.ok(paragraphs[4].includes('marca zecimala ("." sau ",") trebuie sa fie in corcondanta'));
  // Word for word, its spellings ("elemetele", "corcondanta") included.
  assert.equal(usage, [
    'Aplicatia permite calcularea valorii determinantilor de ordin cel mult 10.',
    'Datele de intrare (ordinul determinantului si elementele acestuia) pot fi introduse in momentul ' +
      'executiei sau pot fi incarcate dintr-un fisier text.',
    'Structura fisierului este naturala: pe prima linie se scrie ordinul determinantului, liniile ' +
      'urmatoare cuprinzand elementele, separate cu spatiu, organizate pe linii si coloane.',
    'Aplicatia permite salvarea datelor (ordinul si elemetele determinantului) si a rezultatului ' +
      '(valoarea determinantului) in fisiere text (cu extensia .txt).',
    'Pentru numerele reale cu zecimale, marca zecimala ("." sau ",") trebuie sa fie in corcondanta ' +
      'cu configurarea sistemului de operare.',
    'Aplicatia afiseaza si timpul de executie (in milisecunde). Acesta este semnificativ pentru ' +
      'valori mari ale ordinului determinantului (n>7).',
  ].map((p) => '\u00bb' + p).join('\n\n'));
  await page.screenshot({ path: path.join(shots, 'web-usage-help.png') });
});

await step('the exit: No keeps the screen, Yes shows the farewell and the page starts again', async () => {
  const page = await open();
  await enterOrder(page, 1);
  await cell(page, 1, 1).fill('7');
  await command(page, 'Fisiere', 'Iesire');
  const question = await answerBox(page, 'Escape');
  assert.deepEqual(question, { caption: 'Confirm', name: 'Confirm', text: 'Parasiti aplicatia?',
    buttons: ['Yes', 'No'], icon: 'Question' });
  assert.equal(await cell(page, 1, 1).inputValue(), '7');
  await command(page, 'Fisiere', 'Iesire');
  await page.getByRole('alertdialog').waitFor();
  await page.keyboard.press('n');
  assert.equal(await cell(page, 1, 1).inputValue(), '7');
  await command(page, 'Fisiere', 'Iesire');
  assert.equal((await answerBox(page, 'Enter')).text, 'Parasiti aplicatia?');
  await page.getByRole('alertdialog').waitFor();
  assert.ok(await page.locator('#Image2').isVisible());
  assert.equal(await page.getByRole('textbox').count(), 0);
  await page.screenshot({ path: path.join(shots, 'web-exit.png') });
  const [farewell] = await Promise.all([answerBox(page), page.waitForEvent('load')]);
  assert.deepEqual(farewell, { caption: 'Determinanti', name: 'Determinanti',
    text: 'Acesta este modelul pentru Calcul Numeric!', buttons: ['OK'], icon: '' });
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await menu(page, 'Calculeazã').getAttribute('aria-disabled'), 'true');
  await enterOrder(page, 1);
  assert.equal(await cell(page, 1, 1).inputValue(), '');
});

await step('a phone\'s width and 200 % zoom: no sideways scroll of the page; the grid scrolls', async () => {
  // 200 %: a 1280 x 720 window zoomed shows 640 x 360 CSS pixels, each drawn as four.
  const sizes = [[360, 740, 1, 'web-phone.png'], [640, 360, 2, 'web-zoom-200.png']];
  for (const [width, height, deviceScaleFactor, shot] of sizes) {
    const page = await open({ viewport: { width, height }, deviceScaleFactor });
    await enterOrder(page, 10);
    await cell(page, 10, 10).fill('1');
    const sizes = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth,
      inner: window.innerWidth,
      gridWidth: document.getElementById('GridScroll').scrollWidth,
      gridBox: document.getElementById('GridScroll').clientWidth,
    }));
    assert.ok(sizes.page <= sizes.inner, `${width}: page ${sizes.page} wide in ${sizes.inner}`);
    assert.ok(sizes.gridWidth > sizes.gridBox, `${width}: the grid scrolls in its own region`);
    await page.getByRole('button', { name: 'Calculeaza' }).click();
    for (let k = 0; k < 99; ++k) await answerBox(page);
    assert.equal(await valueBox(page).inputValue(), 'EROARE!');
    await command(page, 'Ajutor', 'Utilizarea aplicatiei');
    assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= width);
    await enterOrder(page, 3);
    await fillGrid(page, [['1', '2', '3'], ['4', '5', '6'], ['7', '8', '10']]);
    await page.getByRole('button', { name: 'Calculeaza' }).click();
    assert.equal(await valueBox(page).inputValue(), '-3');
    await page.screenshot({ path: path.join(shots, shot) });
  }
});

await step('the dark scheme: every text at 4.5:1 or more', async () => {
  for (const colorScheme of ['dark', 'light']) {
    const page = await open({ colorScheme });
    // Each measured on the screen that shows it.
    const measure = async (targets) => {
      for (const target of targets) {
        assert.ok(await target.isVisible(), `${colorScheme}: ${target} is not on the screen`);
        const ratio = await contrastOf(target);
        assert.ok(ratio >= 4.5, `${colorScheme}: ${await target.evaluate((e) => e.id || e.textContent)} at ${ratio.toFixed(2)}:1`);
      }
    };
    await command(page, 'Ajutor', 'Utilizarea aplicatiei');
    await measure([page.locator('#StaticText2'), menu(page, 'Fisiere'), page.getByRole('heading')]);
    await enterOrder(page, 2);
    await fillGrid(page, [['1', '2'], ['3', '4']]);
    await page.getByRole('button', { name: 'Calculeaza' }).click();
    await measure([page.getByText('Ordinul determinantului n='), cell(page, 1, 1), valueBox(page),
      page.getByRole('button', { name: 'Calculeaza' })]);
    await menu(page, 'Fisiere').click();
    await measure([menu(page, 'Iesire')]);
    await page.keyboard.press('Escape');
    if (colorScheme === 'dark') {
      await page.screenshot({ path: path.join(shots, 'web-dark.png') });
      await command(page, 'Ajutor', 'Utilizarea aplicatiei');
      await page.screenshot({ path: path.join(shots, 'web-usage-help-dark.png') });
    }
  }
});

await step('the decimal separator follows the browser\'s first language', async () => {
  const page = await open({ locale: 'ro-RO' });
  await enterOrder(page, 1);
  await cell(page, 1, 1).fill('2.5');
  await page.getByRole('button', { name: 'Calculeaza' }).click();
  assert.equal((await answerBox(page)).text, 'Elementul din pozitia (1,1) nu este un numar real!');
  await cell(page, 1, 1).fill('2,5');
  await page.getByRole('button', { name: 'Calculeaza' }).click();
  assert.equal(await valueBox(page).inputValue(), '2,5');
  await command(page, 'Fisiere', 'Salveazã date in fisier');
  assert.deepEqual((await saveAs(page, 'virgula', 'Salveaza')).bytes, Buffer.from('1\r\n2,5\r\n'));
});

await step('the site asks nothing of another origin and holds at most 2 MiB', async () => {
  const foreign = requests.filter((url) => !url.startsWith(origin + prefix) && !url.startsWith('blob:') &&
    !url.startsWith('data:'));
  assert.deepEqual(foreign, []);
  let bytes = 0;
  for (const name of fs.readdirSync(site)) bytes += fs.statSync(path.join(site, name)).size;
  assert.ok(bytes <= 2 << 20, `${bytes} bytes`);
  console.log(`     the site: ${bytes} bytes, ${requests.length} requests, all from its own folder`);
});

await browser.close();
server.close();
if (failures.length) {
  console.log(`${failures.length} failed: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('all web page tests passed');
