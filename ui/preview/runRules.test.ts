// The preview bridge's start rules against the core's own rows (tests/data/run_commands.json),
// and the port choice among other sessions' bookings.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { appendPortFlag, choosePort, composeRunCommand, isServerCommand, rewritePortFlags, trimWhiteSpace } from './runRules';

interface Rules {
  compositions: { type: string; command: string; preferred: number; booked: number; typed: string }[];
  port_flags: { command: string; rewritten: string | null }[];
  appended_flags: { type: string; command: string; port: number; result: string }[];
  server_commands: { command: string; server: boolean }[];
  trims: { text: string; trimmed: string }[];
}

const rules: Rules = JSON.parse(readFileSync(new URL('../../tests/data/run_commands.json', import.meta.url), 'utf8'));

describe('the core rows', () => {
  it.each(rules.compositions)('$type $command is typed as the core types it', (r) => {
    expect(composeRunCommand(trimWhiteSpace(r.command), r.type, r.preferred, r.booked)).toBe(r.typed);
  });

  it.each(rules.port_flags)('port flags of $command become $rewritten', (r) => {
    expect(rewritePortFlags(r.command, 4321)).toBe(r.rewritten);
  });

  it.each(rules.appended_flags)('$type $command gets its port option', (r) => {
    expect(appendPortFlag(r.command, r.type, r.port)).toBe(r.result);
  });

  it.each(rules.server_commands)('$command is a server command: $server', (r) => {
    expect(isServerCommand(r.command)).toBe(r.server);
  });

  it.each(rules.trims)('$text trims to $trimmed', (r) => {
    expect(trimWhiteSpace(r.text)).toBe(r.trimmed);
  });
});

describe('choosePort', () => {
  const range = (from: number, to: number) => new Set(Array.from({ length: to - from + 1 }, (_, i) => from + i));
  it.each([
    ['nothing booked', 3000, new Set<number>(), 3000],
    ['the preferred port booked', 8080, new Set([8080]), 8081],
    ['all forty booked: preferred + 40, unchecked', 4200, range(4200, 4240), 4240],
    ['the range runs past 65535', 65530, range(65530, 65535), 65535],
  ])('%s', (_label, preferred, taken, expected) => {
    expect(choosePort(preferred, (p) => taken.has(p))).toBe(expected);
  });
});
