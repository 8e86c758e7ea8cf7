// The core's start_project rules, for the preview bridge: whether a command serves something, the
// free port a booking gets, and the command line rewritten for it. They must give the core's
// answers: runRules.test.ts checks them against the rows the core's own test reads.

/** Length of the Unicode white-space character at `index` (the core's set), 0 when none. */
function spaceAt(text: string, index: number): number {
  const c = text.charCodeAt(index);
  if (Number.isNaN(c)) return 0;
  const space =
    c === 0x20 || (c >= 0x09 && c <= 0x0d) || c === 0x85 || c === 0xa0 || c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000;
  return space ? 1 : 0;
}

/** `text` without white space at either end (U+0085 counts, U+FEFF does not, unlike String.trim). */
export function trimWhiteSpace(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && spaceAt(text, start)) start++;
  while (end > start && spaceAt(text, end - 1)) end--;
  return text.slice(start, end);
}

const asciiAlnum = (c: string | undefined) => c !== undefined && /^[A-Za-z0-9]$/.test(c);

/** An occurrence of `word` bounded on both sides by the text's ends or non-alphanumeric ASCII. */
function containsWord(text: string, word: string): boolean {
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (!asciiAlnum(text[at - 1]) && !asciiAlnum(text[at + word.length])) return true;
  }
  return false;
}

/** False for one-shot builds and plain watchers; the empty command is a server command. */
export function isServerCommand(command: string): boolean {
  const text = trimWhiteSpace(command).replace(/[A-Z]/g, (c) => c.toLowerCase());
  if (containsWord(text, 'build')) return false;
  if (!containsWord(text, 'watch')) return true;
  return containsWord(text, 'serve') || containsWord(text, 'start') || containsWord(text, 'dev');
}

const FLAG_PATTERNS = ['--port=', '--port ', '-p=', ' -p ', '--server.port='];
const isAsciiSpace = (c: string | undefined) => c === ' ' || c === '\t' || c === '\n' || c === '\f' || c === '\r';

/**
 * Puts `port` after each port flag, replacing the digits that follow it; a flag without digits
 * gets the port and ends the rewriting. Only the first "PORT=" counts, at the start or after blanks.
 */
export function rewritePortFlags(command: string, port: number): string {
  const number = String(port);
  let out = '';
  let rest = command;
  for (;;) {
    let best = -1;
    let length = 0;
    for (const pattern of FLAG_PATTERNS) {
      const at = rest.indexOf(pattern);
      if (at >= 0 && (best < 0 || at < best)) [best, length] = [at, pattern.length];
    }
    const env = rest.indexOf('PORT=');
    if (env >= 0 && (env === 0 || isAsciiSpace(rest[env - 1])) && (best < 0 || env < best)) [best, length] = [env, 5];
    if (best < 0) return out + rest;
    const after = best + length;
    out += rest.slice(0, after) + number;
    let digits = 0;
    while (/[0-9]/.test(rest[after + digits] ?? '')) digits++;
    if (digits === 0) return out + rest.slice(after);
    rest = rest.slice(after + digits);
  }
}

/** The project type's own port option, else a leading PORT= assignment (replacing one there). */
export function appendPortFlag(command: string, projectType: string, port: number): string {
  if (projectType === 'SpringBoot') {
    return command.includes('mvn') ? `${command} -Dspring-boot.run.arguments=--server.port=${port}` : `${command} --args=--server.port=${port}`;
  }
  if (projectType === 'Angular') {
    let start = 0;
    while (start < command.length && spaceAt(command, start)) start++;
    let end = start;
    while (end < command.length && !spaceAt(command, end)) end++;
    const first = command.slice(start, end);
    return first === 'ng' || first === 'yarn' ? `${command} --port ${port}` : `${command} -- --port ${port}`;
  }
  if (projectType === 'Flutter') return `${command} --web-port ${port}`;
  let rest = command;
  if (rest.startsWith('PORT=')) {
    rest = rest.slice(5).replace(/^[0-9]*/, '');
    let blanks = 0;
    while (blanks < rest.length && spaceAt(rest, blanks)) blanks++;
    rest = rest.slice(blanks);
  }
  return `PORT=${port} ${rest}`;
}

/** The command line (already trimmed) that makes the project listen on `port`. */
export function composeRunCommand(command: string, projectType: string, preferred: number, port: number): string {
  if (!isServerCommand(command) || port === preferred) return command;
  const rewritten = rewritePortFlags(command, port);
  return rewritten !== command ? rewritten : appendPortFlag(command, projectType, port);
}

/**
 * The first of 40 ports from `preferred` that is not taken, else preferred + 40 capped at 65535
 * (not checked). Nothing listens in a browser, so only the bookings of other sessions take a port.
 */
export function choosePort(preferred: number, taken: (port: number) => boolean): number {
  for (let port = preferred; port < preferred + 40 && port <= 65535; port++) {
    if (!taken(port)) return port;
  }
  return Math.min(preferred + 40, 65535);
}
