// The terminal of one session in preview mode: a tiny shell that keeps its folder inside the
// project, understands cd, pwd, ls and echo, and pretends to run the project's command.

const CRLF = '\r\n';
const ERASE = '\b \b';
const RUN_WORDS = new Set(['npm', 'pnpm', 'yarn', 'cargo', 'flutter', 'ng']);

/** What the shell asks of its session when it needs it. */
export interface ShellSession {
  /** Where the shell's text goes. */
  write(text: string): void;
  /** The command of the session's project and the port it serves on (its booking, else the preferred one). */
  project(): { command: string; port: number };
  /** A run command started; the session counts as running. */
  ran(): void;
  /** The user typed Ctrl+C (after the shell showed it). */
  interrupted(): void;
}

/** The folder `target` leads to from `cwd`, or null when it leaves `root`. */
export function resolveFolder(root: string, cwd: string, target: string): string | null {
  if (target === '') return root;
  const joined = target.startsWith('/') ? target : `${cwd.replace(/\/+$/, '')}/${target}`;
  const parts: string[] = [];
  for (const segment of joined.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') parts.pop();
    else parts.push(segment);
  }
  const folder = `/${parts.join('/')}`;
  return folder === root || folder.startsWith(root.endsWith('/') ? root : `${root}/`) ? folder : null;
}

/** A typed line that runs the project: its command, or a tool that serves or builds. */
export function isRunCommand(line: string, projectCommand: string): boolean {
  const text = line.replace(/^PORT=\d*[ \t]*/, '');
  const command = projectCommand.trim();
  if (command && (text === command || text.startsWith(`${command} `))) return true;
  return RUN_WORDS.has(text.split(/\s+/)[0]) || text.includes('gradlew');
}

export class SimulatedShell {
  readonly root: string;
  #cwd: string;
  #line = '';
  #busy = false;
  #session: ShellSession;

  /** The shell of a session that already runs starts busy, showing what runs and where. */
  constructor(folder: string, session: ShellSession, running: { command: string; port: number } | null = null) {
    this.root = folder.replace(/\/+$/, '') || '/';
    this.#cwd = this.root;
    this.#session = session;
    if (running) {
      this.#busy = true;
      session.write(`$ ${running.command}${CRLF}http://localhost:${running.port}${CRLF}`);
    } else {
      session.write(this.prompt());
    }
  }

  get cwd(): string {
    return this.#cwd;
  }
  get line(): string {
    return this.#line;
  }
  get busy(): boolean {
    return this.#busy;
  }

  prompt(): string {
    const name = this.root.split('/').filter(Boolean).pop() || 'project';
    const below = this.#cwd === this.root ? '' : `/${this.#cwd.slice(this.root.length).replace(/^\/+/, '')}`;
    return `${name}${below} $ `;
  }

  /** Keyboard input, character by character. */
  type(data: string): void {
    for (const ch of data) {
      const code = ch.codePointAt(0)!;
      if (code === 3) {
        this.stop();
        this.#session.interrupted();
      }
      else if (code === 21) this.#eraseLine();
      else if (code === 127 || code === 8) {
        if (!this.#busy && this.#line) {
          this.#line = this.#line.slice(0, -([...this.#line].pop()!.length));
          this.#session.write(ERASE);
        }
      } else if (ch === '\r' || ch === '\n') {
        const line = this.#line;
        this.#line = '';
        this.#session.write(CRLF);
        if (!this.#busy) this.#execute(line);
      } else if (code >= 0x20) {
        this.#line += ch;
        this.#session.write(ch);
      }
    }
  }

  /** A start types `command` into an idle shell and runs it; a busy shell is left alone. */
  start(command: string): void {
    if (this.#busy) return;
    this.#eraseLine();
    this.#session.write(command + CRLF);
    this.#execute(command);
  }

  /** What Ctrl+C shows: whatever ran ends and a fresh prompt follows. */
  stop(): void {
    this.#line = '';
    this.#busy = false;
    this.#session.write(`^C${CRLF}${this.prompt()}`);
  }

  #eraseLine(): void {
    if (!this.#line) return;
    this.#session.write(ERASE.repeat([...this.#line].length));
    this.#line = '';
  }

  #execute(typed: string): void {
    const line = typed.trim();
    const write = (text: string) => this.#session.write(text + this.prompt());
    if (line === '') return write('');
    if (line === 'pwd') return write(this.#cwd + CRLF);
    if (line === 'ls' || line === 'ls -la') return write(`.${CRLF}`);
    if (line === 'cd' || line.startsWith('cd ')) {
      const folder = resolveFolder(this.root, this.#cwd, line === 'cd' ? '' : line.slice(3).trim());
      if (folder === null) return write(`orlesk: stay inside ${this.root}${CRLF}`);
      this.#cwd = folder;
      return write('');
    }
    if (line === 'echo') return write(CRLF);
    if (line.startsWith('echo ')) return write(line.slice(5) + CRLF);
    const { command, port } = this.#session.project();
    if (isRunCommand(line, command)) {
      this.#session.write(`http://localhost:${port}${CRLF}`);
      this.#busy = true;
      this.#session.ran();
      return;
    }
    write(`${line.split(/\s+/)[0]}: command not found${CRLF}`);
  }
}
