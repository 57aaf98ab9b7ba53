// The grid of text boxes, one per entry, named "Elementul din pozitia (i,j)". It is one stop
// of the Tab order (the cell last used); the arrow keys move between cells, Left and Right once
// the caret stands at the edge of the text. A paste fills the cells from the one it lands in
// with a block of text: rows by line, cells by tab where the line has one, by blanks otherwise.

export class Grid {
  constructor(element) {
    this.element = element;
    this.order = 0;
    this.cells = [];  // the inputs, row by row
    this.current = 0;
    this.enabled = true;
  }

  // n x n empty cells; none for n < 1.
  SetOrder(n) {
    this.order = Math.max(0, n);
    this.element.style.setProperty('--columns', String(Math.max(1, this.order)));
    const cells = [];
    for (let r = 0; r < this.order; ++r) {
      for (let c = 0; c < this.order; ++c) {
        const input = document.createElement('input');
        input.type = 'text';
        input.autocomplete = 'off';
        input.spellcheck = false;
        input.setAttribute('aria-label', `Elementul din pozitia (${r + 1},${c + 1})`);
        input.tabIndex = -1;
        input.disabled = !this.enabled;
        const index = r * this.order + c;
        input.addEventListener('focus', () => this.SetCurrent(index));
        input.addEventListener('keydown', (event) => this.onKey(event, index));
        input.addEventListener('paste', (event) => {
          event.preventDefault();
          this.PasteText(event.clipboardData.getData('text/plain'), index);
        });
        cells.push(input);
      }
    }
    this.element.replaceChildren(...cells);
    // A new grid starts at its first column, wherever the last one was scrolled to.
    if (this.element.parentElement) this.element.parentElement.scrollLeft = 0;
    this.cells = cells;
    this.SetCurrent(0);
  }

  SetCurrent(index) {
    if (this.cells.length === 0) return;
    this.cells[this.current]?.setAttribute('tabindex', '-1');
    this.current = Math.min(index, this.cells.length - 1);
    this.cells[this.current].tabIndex = 0;
  }

  // Row and column from 0; a cell outside the grid reads as empty.
  Cell(r, c) {
    if (r < 0 || c < 0 || r >= this.order || c >= this.order) return '';
    return this.cells[r * this.order + c].value;
  }

  SetCell(r, c, text) {
    if (r < 0 || c < 0 || r >= this.order || c >= this.order) return;
    this.cells[r * this.order + c].value = text;
  }

  SetEnabled(enabled) {
    this.enabled = enabled;
    for (const cell of this.cells) cell.disabled = !enabled;
  }

  Focus() {
    this.cells[this.current]?.focus();
  }

  PasteText(text, index) {
    if (text === '' || !this.enabled) return;
    const lines = text.split(/\r\n|\n|\r/);
    if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();  // the final line end
    const top = Math.floor(index / this.order);
    const left = index % this.order;
    lines.forEach((line, r) => {
      // A spreadsheet separates by tabs and keeps its empty cells; typed text by blanks.
      const values = line.includes('\t') ? line.split('\t') : line.split(' ').filter((v) => v !== '');
      values.forEach((value, c) => this.SetCell(top + r, left + c, value));
    });
  }

  onKey(event, index) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const input = this.cells[index];
    const r = Math.floor(index / this.order);
    const c = index % this.order;
    const caretAt = input.selectionStart === input.selectionEnd ? input.selectionStart : -1;
    let target = -1;
    if (event.key === 'ArrowUp' && r > 0) target = index - this.order;
    else if (event.key === 'ArrowDown' && r < this.order - 1) target = index + this.order;
    else if (event.key === 'ArrowLeft' && c > 0 && caretAt === 0) target = index - 1;
    else if (event.key === 'ArrowRight' && c < this.order - 1 && caretAt === input.value.length) {
      target = index + 1;
    }
    if (target < 0) return;
    event.preventDefault();
    this.cells[target].focus();
    this.cells[target].select();
  }
}
