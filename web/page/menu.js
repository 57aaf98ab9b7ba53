// The menu bar: three menus of commands, reached by mouse, by Tab and the arrow keys, by Alt
// and a menu's access letter, and in an open menu by a command's letter alone. A greyed
// command (aria-disabled) can be reached but does nothing.

import { BoxIsOpen } from './dialogs.js';

export class MenuBar {
  // commands: item id -> handler.
  constructor(bar, commands) {
    this.bar = bar;
    this.commands = commands;
    this.titles = Array.from(bar.querySelectorAll(':scope > li > [role="menuitem"]'));
    this.open = null;  // the title whose menu is open
    this.returnTo = null;  // where the focus was before the menu took it
    this.titles.forEach((title, index) => {
      title.addEventListener('click', () => {
        if (this.open === title) this.close(true);
        else this.openMenu(index, false);
      });
      // With a menu open, pointing at another title opens that one instead.
      title.addEventListener('pointerenter', () => {
        if (this.open && this.open !== title) this.openMenu(index, false);
      });
      title.addEventListener('keydown', (event) => this.onTitleKey(event, index));
      title.addEventListener('focus', () => this.setRoving(index));
      for (const item of this.items(title)) {
        item.addEventListener('click', () => this.choose(item));
        item.addEventListener('keydown', (event) => this.onItemKey(event, index, item));
      }
    });
    document.addEventListener('pointerdown', (event) => {
      if (this.open && !this.bar.contains(event.target)) this.close(false);
    });
    // Where the focus came from, so that a command that shows nothing new gives it back.
    this.bar.addEventListener('focusin', (event) => {
      if (event.relatedTarget && !this.bar.contains(event.relatedTarget)) {
        this.returnTo = event.relatedTarget;
      } else if (!event.relatedTarget && !this.open) {
        this.returnTo = null;
      }
    });
    this.bar.addEventListener('focusout', (event) => {
      if (this.open && event.relatedTarget && !this.bar.contains(event.relatedTarget)) {
        this.close(false);
      }
    });
    // Alt and a menu's letter, wherever the focus is, unless a box is open.
    document.addEventListener('keydown', (event) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || BoxIsOpen()) return;
      const letter = (event.key || '').toUpperCase();
      const index = this.titles.findIndex((t) => t.dataset.letter === letter);
      if (index < 0) return;
      event.preventDefault();
      this.openMenu(index, true);
    });
  }

  items(title) {
    const menu = document.getElementById(title.getAttribute('aria-controls'));
    return Array.from(menu.querySelectorAll('[role="menuitem"]'));
  }

  setRoving(index) {
    this.titles.forEach((t, i) => (t.tabIndex = i === index ? 0 : -1));
  }

  openMenu(index, focusFirst) {
    const title = this.titles[index];
    if (!this.bar.contains(document.activeElement)) this.returnTo = document.activeElement;
    if (this.open && this.open !== title) this.hideMenu(this.open);
    this.open = title;
    title.setAttribute('aria-expanded', 'true');
    document.getElementById(title.getAttribute('aria-controls')).hidden = false;
    this.setRoving(index);
    if (focusFirst) this.items(title)[0].focus();
    else title.focus();
  }

  hideMenu(title) {
    title.setAttribute('aria-expanded', 'false');
    document.getElementById(title.getAttribute('aria-controls')).hidden = true;
  }

  // focusTitle: the focus goes back to the menu's title (Esc), otherwise where it was.
  close(focusTitle) {
    if (!this.open) return;
    const title = this.open;
    this.hideMenu(title);
    this.open = null;
    if (focusTitle) title.focus();
  }

  choose(item) {
    if (item.getAttribute('aria-disabled') === 'true') return;
    const before = this.returnTo;
    this.close(false);
    const stillThere = before && before.isConnected && before.offsetParent !== null;
    // A command that shows a screen puts the focus there; the others leave it where it was.
    if (stillThere) before.focus({ preventScroll: true });
    else if (this.bar.contains(document.activeElement)) document.activeElement.blur();
    this.commands[item.id]();
  }

  onTitleKey(event, index) {
    const n = this.titles.length;
    const key = event.key;
    if (key === 'ArrowRight' || key === 'ArrowLeft') {
      const next = (index + (key === 'ArrowRight' ? 1 : n - 1)) % n;
      if (this.open) this.openMenu(next, false);
      else this.titles[next].focus();
    } else if (key === 'ArrowDown' || key === 'Enter' || key === ' ') {
      this.openMenu(index, true);
    } else if (key === 'ArrowUp') {
      this.openMenu(index, false);
      const items = this.items(this.titles[index]);
      items[items.length - 1].focus();
    } else if (key === 'Escape' && this.open) {
      this.close(true);
    } else if (key === 'Home' || key === 'End') {
      this.titles[key === 'Home' ? 0 : n - 1].focus();
    } else {
      return;
    }
    event.preventDefault();
  }

  onItemKey(event, index, item) {
    const items = this.items(this.titles[index]);
    const at = items.indexOf(item);
    const key = event.key;
    const n = this.titles.length;
    if (key === 'ArrowDown' || key === 'ArrowUp') {
      items[(at + (key === 'ArrowDown' ? 1 : items.length - 1)) % items.length].focus();
    } else if (key === 'Home' || key === 'End') {
      items[key === 'Home' ? 0 : items.length - 1].focus();
    } else if (key === 'ArrowRight' || key === 'ArrowLeft') {
      this.openMenu((index + (key === 'ArrowRight' ? 1 : n - 1)) % n, true);
    } else if (key === 'Escape') {
      this.close(true);
    } else if (key === 'Enter' || key === ' ') {
      this.choose(item);
    } else if (key === 'Tab') {
      this.close(false);
      return;
    } else if (key.length === 1 && !event.ctrlKey && !event.metaKey) {
      // The letter alone chooses the command it marks; Alt and a menu's letter open that menu.
      if (event.altKey) return;
      const match = items.find((i) => i.dataset.letter === key.toUpperCase());
      if (!match) return;
      match.focus();
      this.choose(match);
    } else {
      return;
    }
    event.preventDefault();
  }
}

export function SetEnabled(item, enabled) {
  if (enabled) item.removeAttribute('aria-disabled');
  else item.setAttribute('aria-disabled', 'true');
}

export function IsEnabled(item) {
  return item.getAttribute('aria-disabled') !== 'true';
}
