// The desktop window as the shared suites drive it: `orlesk --automation` under WebKitWebDriver
// (run under xvfb-run), so the tests see the window's own web view, its orlesk:// page and its
// message channel. Its page offers the part of Playwright's Page and Locator that the suites use,
// with the same meaning, so that one test file runs against both hosts (see startApp in helpers).
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { basename } from 'node:path';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const TIMEOUT = 30_000;

/** A WebDriver endpoint: one request, its value or its error thrown. */
function webDriver(base) {
  return async function request(method, path, body) {
    const res = await fetch(`${base}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (json.value?.error) throw new Error(`${json.value.error}: ${json.value.message}`);
    return json.value;
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The pid of the process `binary` started by `parent`, read from /proc. `binary` hands its
 * process over to the window program (same pid), so either may be running there.
 */
function childOf(parent, binary) {
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const exe = readlinkSync(`/proc/${pid}/exe`);
      if (ppid === parent && (exe === binary || basename(exe) === 'orlesk-window')) return Number(pid);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

function alive(pid) {
  try {
    return !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

/**
 * Starts WebKitWebDriver and a session on `binary --automation --data-dir dataDir`, with `env`
 * added to the environment of both, and under `umask` where one is given. Answers
 * { pid, page, stop, close }: Orlesk's process, its page, and the two ways to end it.
 */
export async function startWindow({ binary, dataDir, env, port, umask }) {
  const base = `http://127.0.0.1:${port}`;
  const request = webDriver(base);
  const [program, args] = umask
    ? ['/bin/sh', ['-c', `umask ${umask}; exec WebKitWebDriver "$@"`, 'sh', `--port=${port}`]]
    : ['WebKitWebDriver', [`--port=${port}`]];
  const driver = spawn(program, args, { stdio: 'ignore', env: { ...process.env, ...env } });
  const deadline = Date.now() + 15_000;
  while (!(await fetch(`${base}/status`).then((r) => r.ok, () => false))) {
    if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
    await sleep(100);
  }
  const created = await request('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', '--data-dir', dataDir] } } },
  });
  const session = created.sessionId;
  await request('POST', `/session/${session}/timeouts`, { script: 120_000 });
  const pid = childOf(driver.pid, binary);
  if (!pid) throw new Error(`no ${binary} started by WebKitWebDriver`);
  const page = new WindowPage((method, path, body) => request(method, `/session/${session}${path}`, body));
  const ended = async () => {
    await request('DELETE', `/session/${session}`).catch(() => {});
    driver.kill();
  };
  return {
    pid,
    page,
    /** Ends Orlesk with SIGTERM, as logout does, and waits until it has ended. */
    async stop() {
      if (alive(pid)) {
        process.kill(pid, 'SIGTERM');
        const until = Date.now() + 15_000;
        while (alive(pid) && Date.now() < until) await sleep(50);
      }
      await ended();
    },
    /** Closes the window, as its user would, and waits until Orlesk has ended. */
    async close() {
      await page.request('DELETE', '/window').catch(() => {});
      const until = Date.now() + 15_000;
      while (alive(pid) && Date.now() < until) await sleep(50);
      await ended();
    },
  };
}

// ---- In the page --------------------------------------------------------------------------

// Runs in the page (its source is sent with every script): finds the elements of a locator's
// steps, the way Playwright's engines find them, and notes the page's errors.
function engine() {
  const norm = (s) => String(s ?? '').replace(/\s+/g, ' ').trim();
  const textMatcher = (want) => {
    if (want.re !== undefined) {
      const re = new RegExp(want.re, want.flags);
      return (full) => {
        re.lastIndex = 0;
        return re.test(full);
      };
    }
    const s = norm(want.s);
    return want.exact ? (full) => norm(full) === s : (full) => norm(full).toLowerCase().includes(s.toLowerCase());
  };
  const skipped = (el) => ['HEAD', 'SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE'].includes(el.nodeName);
  const textOf = (el) => {
    if (el instanceof HTMLInputElement && ['submit', 'button', 'reset'].includes(el.type)) return el.value;
    return skipped(el) ? '' : el.textContent ?? '';
  };
  const hiddenForAria = (el) => {
    for (let e = el; e; e = e.parentElement) {
      if (e.getAttribute('aria-hidden') === 'true' || e.hidden) return true;
      if (getComputedStyle(e).display === 'none') return true;
    }
    return getComputedStyle(el).visibility !== 'visible';
  };
  const visible = (el) => {
    if (!el.isConnected || getComputedStyle(el).visibility === 'hidden') return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  const implicitRole = (el) => {
    const tag = el.localName;
    if (tag === 'button') return 'button';
    if (tag === 'a' || tag === 'area') return el.hasAttribute('href') ? 'link' : null;
    if (tag === 'input') {
      const type = (el.getAttribute('type') || 'text').toLowerCase();
      if (['button', 'submit', 'reset', 'image'].includes(type)) return 'button';
      if (type === 'checkbox') return 'checkbox';
      if (type === 'radio') return 'radio';
      if (type === 'range') return 'slider';
      if (type === 'number') return 'spinbutton';
      if (['text', 'email', 'tel', 'url', 'search'].includes(type)) return el.hasAttribute('list') ? 'combobox' : type === 'search' ? 'searchbox' : 'textbox';
      return null;
    }
    const roles = {
      textarea: 'textbox', option: 'option', dialog: 'dialog', h1: 'heading', h2: 'heading', h3: 'heading', h4: 'heading',
      h5: 'heading', h6: 'heading', ul: 'list', ol: 'list', li: 'listitem', nav: 'navigation', main: 'main',
      fieldset: 'group', details: 'group', progress: 'progressbar', output: 'status', table: 'table', tr: 'row',
      td: 'cell', th: 'columnheader', article: 'article', aside: 'complementary', hr: 'separator',
    };
    if (tag === 'select') return el.multiple || el.size > 1 ? 'listbox' : 'combobox';
    if (tag === 'img') return el.getAttribute('alt') === '' ? 'presentation' : 'img';
    return roles[tag] ?? null;
  };
  const roleOf = (el) => {
    const explicit = (el.getAttribute('role') || '').trim().split(/\s+/)[0];
    return explicit || implicitRole(el);
  };
  const fromContent = new Set(['button', 'cell', 'checkbox', 'columnheader', 'gridcell', 'heading', 'link', 'menuitem',
    'menuitemcheckbox', 'menuitemradio', 'option', 'radio', 'row', 'rowheader', 'switch', 'tab', 'tooltip', 'treeitem']);
  // The text alternative of content: aria-labels of descendants stand for them, hidden parts count for nothing.
  const contentName = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    if (node.nodeType !== Node.ELEMENT_NODE || skipped(node)) return '';
    if (node.getAttribute('aria-hidden') === 'true' || getComputedStyle(node).display === 'none') return '';
    const label = node.getAttribute('aria-label');
    if (label && norm(label)) return ` ${label} `;
    if (node.localName === 'img') return node.getAttribute('alt') ?? '';
    if (node instanceof HTMLInputElement) return node.value;
    const inline = ['inline', 'contents'].includes(getComputedStyle(node).display);
    const inner = [...node.childNodes].map(contentName).join('');
    return inline ? inner : ` ${inner} `;
  };
  // The text of the elements that aria-labelledby names, if it names any.
  const labelledBy = (el) => {
    const refs = (el.getAttribute('aria-labelledby') || '').split(/\s+/).map((id) => id && document.getElementById(id)).filter(Boolean);
    return refs.length ? refs.map((r) => contentName(r)).join(' ') : null;
  };
  // What getByLabel matches: aria-labelledby, else aria-label and the element's <label>s.
  const labelTexts = (el) => {
    const referenced = labelledBy(el);
    if (referenced !== null) return [referenced];
    const aria = el.getAttribute('aria-label');
    return [...(aria && norm(aria) ? [aria] : []), ...[...(el.labels ?? [])].map((label) => contentName(label))];
  };
  // The accessible name, enough of it for the roles the suites look for.
  const nameOf = (el) => {
    const referenced = labelledBy(el);
    if (referenced !== null) return norm(referenced);
    const aria = el.getAttribute('aria-label');
    if (aria && norm(aria)) return norm(aria);
    if (el instanceof HTMLInputElement && ['submit', 'button', 'reset'].includes(el.type)) return norm(el.value);
    if (el.labels?.length) return norm([...el.labels].map((l) => contentName(l)).join(' '));
    if (el.localName === 'img') return norm(el.getAttribute('alt'));
    if (el.localName === 'fieldset') {
      const legend = el.querySelector(':scope > legend');
      if (legend) return norm(contentName(legend));
    }
    if (fromContent.has(roleOf(el))) {
      const content = norm([...el.childNodes].map(contentName).join(''));
      if (content) return content;
    }
    return norm(el.getAttribute('title') ?? el.getAttribute('placeholder') ?? '');
  };
  const descendants = (root) => [...(root.querySelectorAll ? root.querySelectorAll('*') : [])];
  const step = (roots, s) => {
    const out = [];
    const add = (el) => {
      if (!out.includes(el)) out.push(el);
    };
    if (s.first) return roots.slice(0, 1);
    if (s.hasText !== undefined || s.has !== undefined) {
      const match = s.hasText !== undefined ? textMatcher(s.hasText) : null;
      return roots.filter((el) => (!match || match(textOf(el))) && (!s.has || locate(s.has, [el]).length > 0));
    }
    for (const root of roots) {
      if (s.css !== undefined) root.querySelectorAll(s.css).forEach(add);
      else if (s.testid !== undefined) root.querySelectorAll(`[data-testid=${JSON.stringify(s.testid)}]`).forEach(add);
      else if (s.text !== undefined) {
        const match = textMatcher(s.text);
        const candidates = root.nodeType === Node.ELEMENT_NODE ? [root, ...descendants(root)] : descendants(root);
        for (const el of candidates) {
          if (skipped(el) || !match(textOf(el))) continue;
          if ([...el.children].some((child) => match(textOf(child)))) continue;
          add(el);
        }
      } else if (s.role !== undefined) {
        const match = s.name !== undefined ? textMatcher(s.name) : null;
        for (const el of descendants(root)) {
          if (roleOf(el) !== s.role || hiddenForAria(el)) continue;
          if (match && !match(nameOf(el))) continue;
          add(el);
        }
      } else if (s.label !== undefined) {
        const match = textMatcher(s.label);
        for (const el of descendants(root)) if (labelTexts(el).some((t) => match(t))) add(el);
      } else if (s.placeholder !== undefined) {
        const match = textMatcher(s.placeholder);
        for (const el of root.querySelectorAll('[placeholder]')) if (match(el.getAttribute('placeholder'))) add(el);
      }
    }
    return out;
  };
  const locate = (steps, roots = [document]) => steps.reduce(step, roots);
  if (!window.__orleskProblems) {
    window.__orleskProblems = [];
    window.addEventListener('error', (e) => window.__orleskProblems.push(String(e.error ?? e.message)));
    window.addEventListener('unhandledrejection', (e) => window.__orleskProblems.push(String(e.reason)));
    const error = console.error.bind(console);
    console.error = (...args) => {
      window.__orleskProblems.push(args.map(String).join(' '));
      error(...args);
    };
  }
  return { locate, visible, norm, textOf };
}

// ---- The page and its locators --------------------------------------------------------------

const KEYS = {
  Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Meta: '\uE03D', Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004',
  Backspace: '\uE003', Delete: '\uE017', ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012',
  ArrowRight: '\uE014', Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F', Space: ' ',
};
const keyValue = (name) => KEYS[name] ?? (name.length === 1 ? name : (() => { throw new Error(`no key named ${name}`); })());
/** "Control+Shift+a" as WebDriver key actions: the modifiers down, the key, all up. */
function pressActions(combo) {
  const keys = combo.split('+').map(keyValue);
  return [...keys.map((value) => ({ type: 'keyDown', value })), ...keys.reverse().map((value) => ({ type: 'keyUp', value }))];
}
const asMatcher = (text, exact) =>
  text instanceof RegExp ? { re: text.source, flags: text.flags } : { s: String(text), exact: !!exact };

export class WindowPage {
  #request;
  problems = [];

  constructor(request) {
    this.#request = request;
    this.keyboard = {
      press: (combo) => this.#keys(pressActions(combo)),
      type: (text) => this.#keys([...text].flatMap((c) => (c === '\r' || c === '\n' ? pressActions('Enter') : [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]))),
      down: (key) => this.#keys([{ type: 'keyDown', value: keyValue(key) }]),
      up: (key) => this.#keys([{ type: 'keyUp', value: keyValue(key) }]),
    };
    let at = { x: 0, y: 0 };
    const move = (x, y) => ({ type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y), duration: 0 });
    this.mouse = {
      move: (x, y, { steps = 1 } = {}) => {
        const from = at;
        at = { x, y };
        const moves = Array.from({ length: steps }, (_, i) => move(from.x + ((x - from.x) * (i + 1)) / steps, from.y + ((y - from.y) * (i + 1)) / steps));
        return this.#pointer(moves);
      },
      down: () => this.#pointer([{ type: 'pointerDown', button: 0 }]),
      up: () => this.#pointer([{ type: 'pointerUp', button: 0 }]),
      click: (x, y) => {
        at = { x, y };
        return this.#pointer([move(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
      },
    };
  }

  /** One WebDriver request within the session (path below /session/ID). */
  request(method, path, body) {
    return this.#request(method, path, body);
  }

  #keys(actions) {
    return this.#request('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  #pointer(actions) {
    return this.#request('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  /**
   * Runs `body` (the text of an async function body, with `$` the engine and `args` the
   * arguments) in the page; answers its value. The page's errors seen meanwhile join `problems`.
   */
  async run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = [...arguments].slice(0, -1);
      const $ = (${engine})();
      const take = () => window.__orleskProblems.splice(0);
      (async () => { ${body} })().then((v) => done({ v, p: take() }), (e) => done({ e: String(e && e.stack || e), p: take() }));`;
    const result = await this.#request('POST', '/execute/async', { script, args });
    this.problems.push(...(result?.p ?? []));
    if (result?.e) throw new Error(result.e);
    return result?.v;
  }

  evaluate(fn, arg) {
    return this.run(`return (${fn})(args[0]);`, arg);
  }

  async reload() {
    await this.#request('POST', '/refresh', {});
  }

  waitForSelector(css, options) {
    return this.locator(css).waitFor(options);
  }

  /** The window stays; a closed page is simply no longer used (open() reloads it). */
  async close() {}

  locator(css) {
    return new WindowLocator(this, [{ css }]);
  }
  getByTestId(id) {
    return new WindowLocator(this, [{ testid: id }]);
  }
  getByText(text, { exact } = {}) {
    return new WindowLocator(this, [{ text: asMatcher(text, exact) }]);
  }
  getByRole(role, { name, exact } = {}) {
    return new WindowLocator(this, [{ role, name: name === undefined ? undefined : asMatcher(name, exact) }]);
  }
  getByLabel(text, { exact } = {}) {
    return new WindowLocator(this, [{ label: asMatcher(text, exact) }]);
  }
  getByPlaceholder(text, { exact } = {}) {
    return new WindowLocator(this, [{ placeholder: asMatcher(text, exact) }]);
  }

  /** Puts `text` on the clipboard with the window's own Copy (a WebDriver page may not write it). */
  async writeClipboard(text) {
    await this.run(`const area = document.createElement('textarea');
      area.id = '__orlesk-clipboard';
      area.value = args[0];
      document.body.append(area);
      area.focus();
      area.select();`, text);
    await this.keyboard.press('Control+c');
    await this.run(`const area = document.getElementById('__orlesk-clipboard'); area.blur(); area.remove();`);
  }
}

export class WindowLocator {
  #page;
  #steps;

  constructor(page, steps) {
    this.#page = page;
    this.#steps = steps;
  }

  #then(step) {
    return new WindowLocator(this.#page, [...this.#steps, step]);
  }
  locator(css) {
    return this.#then({ css });
  }
  getByTestId(id) {
    return this.#then({ testid: id });
  }
  getByText(text, { exact } = {}) {
    return this.#then({ text: asMatcher(text, exact) });
  }
  getByRole(role, { name, exact } = {}) {
    return this.#then({ role, name: name === undefined ? undefined : asMatcher(name, exact) });
  }
  getByLabel(text, { exact } = {}) {
    return this.#then({ label: asMatcher(text, exact) });
  }
  getByPlaceholder(text, { exact } = {}) {
    return this.#then({ placeholder: asMatcher(text, exact) });
  }
  filter({ hasText, has } = {}) {
    return this.#then({ hasText: hasText === undefined ? undefined : asMatcher(hasText, false), has: has?.steps });
  }
  first() {
    return this.#then({ first: true });
  }

  /** The steps, for use inside another locator's filter. */
  get steps() {
    return this.#steps;
  }

  /** Runs `body` with `els`, the elements found now (and `args` after them). */
  #all(body, ...args) {
    return this.#page.run(`const els = $.locate(args[0]); const rest = args.slice(1); ${body}`, this.#steps, ...args);
  }

  count() {
    return this.#all('return els.length;');
  }

  /**
   * Waits until exactly one element is found that `ready` (a body over `el`) holds for, then runs
   * `body` with it; more than one found is an error, as in Playwright's strict mode.
   */
  async #one(body, { ready = 'return true;', timeout = TIMEOUT } = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const answer = await this.#all(`if (els.length !== 1) return { count: els.length };
        const el = els[0];
        if (!(await (async () => { ${ready} })())) return { count: 1, waiting: true };
        return { count: 1, value: await (async () => { ${body} })() };`, ...args);
      if (answer.count > 1) throw new Error(`strict mode: ${answer.count} elements match ${JSON.stringify(this.#steps)}`);
      if (answer.count === 1 && !answer.waiting) return answer.value;
      if (Date.now() > deadline) {
        throw new Error(`${JSON.stringify(this.#steps)}: ${answer.count ? 'found, not ready' : 'nothing found'} within ${timeout} ms`);
      }
      await sleep(100);
    }
  }

  // Ready for an action: in view, visible, enabled.
  #actionable() {
    return "el.scrollIntoView({ block: 'center', inline: 'center' }); return $.visible(el) && !el.disabled;";
  }

  async waitFor({ state = 'visible', timeout = TIMEOUT } = {}) {
    const deadline = Date.now() + timeout;
    const check = {
      attached: 'return els.length > 0;',
      detached: 'return els.length === 0;',
      visible: 'return els.length > 0 && $.visible(els[0]);',
      hidden: 'return els.length === 0 || !$.visible(els[0]);',
    }[state];
    while (!(await this.#all(check))) {
      if (Date.now() > deadline) throw new Error(`${JSON.stringify(this.#steps)} not ${state} within ${timeout} ms`);
      await sleep(100);
    }
  }

  /** Clicks the element with the pointer, at its centre, once it can take the click. */
  async click({ timeout } = {}) {
    const deadline = Date.now() + (timeout ?? TIMEOUT);
    for (;;) {
      const el = await this.#one('return el;', { ready: this.#actionable(), timeout });
      try {
        await this.#page.request('POST', `/element/${el[ELEMENT]}/click`, {});
        return;
      } catch (error) {
        // Covered for a moment (an animation, a dialog on its way out), or replaced meanwhile.
        if (Date.now() > deadline) throw error;
        await sleep(100);
      }
    }
  }

  async fill(value) {
    await this.#one(
      `el.focus();
       if (el.select) el.select(); else document.execCommand('selectAll');
       if (!(rest[0] ? document.execCommand('insertText', false, rest[0]) : document.execCommand('delete'))) {
         const proto = Object.getPrototypeOf(el);
         Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, rest[0]);
         el.dispatchEvent(new Event('input', { bubbles: true }));
       }`,
      { ready: this.#actionable() },
      value,
    );
  }

  async press(combo) {
    await this.#one('el.focus();', { ready: this.#actionable() });
    await this.#page.keyboard.press(combo);
  }

  async check() {
    if (!(await this.isChecked())) await this.click();
    if (!(await this.isChecked())) throw new Error(`${JSON.stringify(this.#steps)} did not become checked`);
  }

  async selectOption(option) {
    const want = typeof option === 'string' ? { value: option } : option;
    await this.#one(
      `const o = [...el.options].find((o) => (rest[0].label !== undefined ? $.norm(o.label) === rest[0].label : o.value === rest[0].value));
       if (!o) throw new Error('no option ' + JSON.stringify(rest[0]));
       el.value = o.value;
       el.dispatchEvent(new Event('input', { bubbles: true }));
       el.dispatchEvent(new Event('change', { bubbles: true }));`,
      { ready: this.#actionable() },
      want,
    );
  }

  isChecked() {
    return this.#one("return el.checked ?? el.getAttribute('aria-checked') === 'true';");
  }
  isDisabled() {
    return this.#one('return !!el.disabled;');
  }
  inputValue() {
    return this.#one('return el.value;');
  }
  textContent() {
    return this.#one('return el.textContent;');
  }
  getAttribute(name) {
    return this.#one('return el.getAttribute(rest[0]);', {}, name);
  }
  allTextContents() {
    return this.#all('return els.map((e) => e.textContent);');
  }
  boundingBox() {
    return this.#one(`if (!$.visible(el)) return null;
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
  }
  evaluate(fn, arg) {
    return this.#one(`return (${fn})(el, rest[0]);`, {}, arg);
  }
  evaluateAll(fn, arg) {
    return this.#all(`return (${fn})(els, rest[0]);`, arg);
  }
}
