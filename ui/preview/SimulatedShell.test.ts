// The simulated shell: key rules, the prompt, cd inside the project, the few commands it knows,
// and which typed lines count as running the project.
import { describe, expect, it } from 'vitest';
import { SimulatedShell, isRunCommand, resolveFolder } from './SimulatedShell';

const ROOT = '/home/ubuntu/sample-workspace/web-console';

function shell(options: { running?: { command: string; port: number } } = {}) {
  const out: string[] = [];
  const events: string[] = [];
  const s = new SimulatedShell(
    ROOT,
    {
      write: (text) => out.push(text),
      project: () => ({ command: 'npm start', port: 4201 }),
      ran: () => events.push('ran'),
      interrupted: () => events.push('interrupted'),
    },
    options.running ?? null,
  );
  const typed = (data: string) => {
    out.length = 0;
    s.type(data);
    return out.join('');
  };
  return { s, out, events, typed };
}

describe('SimulatedShell input', () => {
  it.each([
    ['echoes what is typed', 'ab', 'ab'],
    ['pwd prints the folder, then the prompt', 'pwd\r', `pwd\r\n${ROOT}\r\nweb-console $ `],
    ['a line feed ends a line too', 'ls\n', 'ls\r\n.\r\nweb-console $ '],
    ['ls -la', 'ls -la\r', 'ls -la\r\n.\r\nweb-console $ '],
    ['echo prints the text after it', ' echo hi  there \r', ' echo hi  there \r\nhi  there\r\nweb-console $ '],
    ['a bare echo prints an empty line', 'echo\r', 'echo\r\n\r\nweb-console $ '],
    ['an empty line gives the prompt again', '\r', '\r\nweb-console $ '],
    ['an unknown command names its first word', 'make all\r', 'make all\r\nmake: command not found\r\nweb-console $ '],
    ['cd .. at the project folder stays', 'cd ..\r', `cd ..\r\norlesk: stay inside ${ROOT}\r\nweb-console $ `],
    ['cd into a folder changes the prompt', 'cd src/app\r', 'cd src/app\r\nweb-console/src/app $ '],
    ['backspace drops the last character', 'ab\x7f', 'ab\b \b'],
    ['backspace (8) on an empty line does nothing', '\b', ''],
    ['Ctrl+U erases the typed line', 'abc\x15', 'abc\b \b\b \b\b \b'],
    ['Ctrl+U on an empty line writes nothing', '\x15', ''],
    ['other control characters are ignored', '\x1b\x01a', 'a'],
    ['Ctrl+C ends the line with ^C and a prompt', 'ab\x03', 'ab^C\r\nweb-console $ '],
    ['npm run build runs, printing the local address', 'npm run build\r', 'npm run build\r\nhttp://localhost:4201\r\n'],
  ])('%s', (_label, input, expected) => {
    const { typed } = shell();
    expect(typed(input)).toBe(expected);
  });

  it('starts with the prompt, or busy with what runs for a running session', () => {
    expect(shell().out.join('')).toBe('web-console $ ');
    const running = shell({ running: { command: 'npm start', port: 4200 } });
    expect(running.out.join('')).toBe('$ npm start\r\nhttp://localhost:4200\r\n');
    expect(running.s.busy).toBe(true);
  });

  it('a busy shell echoes but neither runs lines nor erases characters, until Ctrl+C', () => {
    const { s, typed, events } = shell();
    typed('npm start\r');
    expect([s.busy, events]).toEqual([true, ['ran']]);
    expect(typed('pwd\x7f\r')).toBe('pwd\r\n');
    expect(s.line).toBe('');
    expect(typed('\x03')).toBe('^C\r\nweb-console $ ');
    expect([s.busy, events]).toEqual([false, ['ran', 'interrupted']]);
    expect(typed('pwd\r')).toBe(`pwd\r\n${ROOT}\r\nweb-console $ `);
  });

  it('cd keeps its folder after a refusal, and a bare cd goes back to the project folder', () => {
    const { s, typed } = shell();
    typed('cd src\r');
    expect(typed('cd /etc\r')).toBe(`cd /etc\r\norlesk: stay inside ${ROOT}\r\nweb-console/src $ `);
    expect(s.cwd).toBe(`${ROOT}/src`);
    expect(typed('cd\r')).toBe('cd\r\nweb-console $ ');
  });

  it('a start types the command into an idle shell, erasing what was typed, and leaves a busy one alone', () => {
    const { s, out, typed, events } = shell();
    typed('xy');
    out.length = 0;
    s.start('npm start -- --port 4201');
    expect(out.join('')).toBe('\b \b\b \bnpm start -- --port 4201\r\nhttp://localhost:4201\r\n');
    out.length = 0;
    s.start('npm start');
    expect(out).toEqual([]);
    s.stop();
    expect(out.join('')).toBe('^C\r\nweb-console $ ');
    expect(events).toEqual(['ran']);
  });
});

describe('resolveFolder', () => {
  it.each([
    ['', `${ROOT}/src`, ROOT],
    ['..', `${ROOT}/src`, ROOT],
    ['..', ROOT, null],
    ['./a//b/../c/', ROOT, `${ROOT}/a/c`],
    [`${ROOT}/x`, `${ROOT}/src`, `${ROOT}/x`],
    [`${ROOT}-other`, ROOT, null],
    ['/', ROOT, null],
  ])('%j from %s gives %s', (target, cwd, expected) => {
    expect(resolveFolder(ROOT, cwd, target)).toBe(expected);
  });
});

describe('isRunCommand', () => {
  it.each([
    ['the project command', 'go run .', 'go run .', true],
    ['the project command with arguments', 'go run . -v', 'go run .', true],
    ['after a PORT assignment', 'PORT=3001  go run .', 'go run .', true],
    ['a tool word', 'cargo test', 'go run .', true],
    ['gradlew anywhere', './gradlew bootRun', '', true],
    ['a word that only starts like a tool', 'npx serve', 'go run .', false],
    ['a longer word than the command', 'go run ./cmd', 'go run .', false],
  ])('%s', (_label, line, command, expected) => {
    expect(isRunCommand(line, command)).toBe(expected);
  });
});
