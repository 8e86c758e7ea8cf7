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

const isBlank = (c: string | undefined) => c === ' ' || c === '\t';
const isAsciiSpace = (c: string | undefined) => c === ' ' || c === '\t' || c === '\n' || c === '\f' || c === '\r';
/** A shell word ends at white space or at one of the shell's operator characters. */
const endsWord = (c: string) => isAsciiSpace(c) || c === '\v' || '|&;()<>'.includes(c);

/** Length of the port value that starts `text`: the whole word, when it is digits or a $NAME or ${NAME} reference; else 0. */
function portValueLength(text: string): number {
  let end = 0;
  while (end < text.length && !endsWord(text[end])) end++;
  const word = text.slice(0, end);
  return /^(?:[0-9]+|\$[A-Za-z_][A-Za-z0-9_]*|\$\{[A-Za-z_][A-Za-z0-9_]*\})$/.test(word) ? end : 0;
}

/** Length of the port option and its separator that start `rest`, or 0 (the options of rewritePortFlags). */
function optionLength(rest: string): number {
  const blanksFrom = (at: number) => {
    let end = at;
    while (isBlank(rest[end])) end++;
    return end > at ? end : 0;
  };
  for (const name of ['--port', '--web-port']) {
    if (!rest.startsWith(name)) continue;
    return rest[name.length] === '=' ? name.length + 1 : blanksFrom(name.length);
  }
  if (rest.startsWith('--server.port=')) return 14;
  if (rest.startsWith('-p=')) return 3;
  if (isBlank(rest[0]) && rest.startsWith('-p', 1)) return blanksFrom(3);
  return 0;
}

/**
 * `command` with `port` as the value of each port option ("--port", "--web-port", "--server.port=",
 * "-p=", " -p " and the first PORT= that starts a word). A value is the whole word after the
 * option, digits or a $NAME/${NAME} reference; an option followed by another word is left alone.
 * Null when no option had a value.
 */
export function rewritePortFlags(command: string, port: number): string | null {
  let out = '';
  let rewritten = false;
  let assignmentRewritten = false;
  for (let at = 0; at < command.length; ) {
    const rest = command.slice(at);
    let flag = optionLength(rest);
    let assignment = false;
    if (flag === 0 && !assignmentRewritten && rest.startsWith('PORT=') && (at === 0 || isAsciiSpace(command[at - 1]))) {
      flag = 5;
      assignment = true;
    }
    const value = flag === 0 ? 0 : portValueLength(rest.slice(flag));
    if (value === 0) {
      out += command[at++];
      continue;
    }
    out += rest.slice(0, flag) + String(port);
    at += flag + value;
    rewritten = true;
    assignmentRewritten ||= assignment;
  }
  return rewritten ? out : null;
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
  return rewritePortFlags(command, port) ?? appendPortFlag(command, projectType, port);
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
