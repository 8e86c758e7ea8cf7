// The environment editor's rules: the rows the core must answer alike (tests/data/env_rules.json),
// the cases where the page's own rules differ, tiers of paths, offered files, checks and notes.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  envFormatOf,
  envLabel,
  envNote,
  envTierOf,
  envValidationMessage,
  missingEnvFiles,
  profileTier,
  suggestedEnvFiles,
  withFile,
  type EnvFile,
} from './environment';

interface Rules {
  formats: { type: string; path: string; format: string | null }[];
  labels: { path: string; format: string; label: string }[];
  tiers: { word: string; tier: string | null }[];
  keys: { format: string; key: string; valid: boolean }[];
  values: { value: string; line_break: boolean }[];
}

const rules: Rules = JSON.parse(readFileSync(new URL('../../tests/data/env_rules.json', import.meta.url), 'utf8'));

describe('the rows shared with the core', () => {
  it.each(rules.formats)('$path in a $type project is $format', (r) => {
    expect(envFormatOf(r.path, r.type)).toBe(r.format);
  });

  it.each(rules.labels)('$path ($format) is labelled $label', (r) => {
    expect(envLabel(r.path, r.format)).toBe(r.label);
  });

  it.each(rules.tiers)('$word is of tier $tier', (r) => {
    expect(profileTier(r.word)).toBe(r.tier);
  });

  it.each(rules.keys)('$format key $key is valid: $valid', (r) => {
    expect(envValidationMessage(r.format, r.key, 'x')).toBe(r.valid ? null : 'Invalid variable name');
  });

  it.each(rules.values)('value $value has a line break: $line_break', (r) => {
    expect(envValidationMessage('dotenv', 'KEY', r.value)).toBe(r.line_break ? 'Value cannot contain line breaks' : null);
  });
});

describe('where the page differs from the core', () => {
  it('takes only "/" paths and profiles of letters, digits, "_" and "-", strips one extension and decomposes accents', () => {
    expect(envFormatOf('src/environments/environment.a.b.ts', 'Angular')).toBeNull();
    expect(envFormatOf('src/environments/environment..ts', 'Angular')).toBeNull();
    expect(envFormatOf('src\\environments\\environment.prod.ts', 'Angular')).toBeNull();
    expect(envLabel('src/main/resources/application-prod.yml.yml', 'yaml')).toBe('prod.yml');
    expect(envLabel('notes.txt', 'other')).toBe('notes.txt');
    expect(profileTier('tèst')).toBe('qa');
    expect(profileTier('s t a g e')).toBeNull();
    // The value is checked before the key.
    expect(envValidationMessage('dotenv', '1PORT', 'a\r\nb')).toBe('Value cannot contain line breaks');
  });
});

describe('envTierOf', () => {
  it.each([
    ['src/environments/environment.ts', 'angular', 'production'],
    ['src/environments/environment.development.ts', 'angular', 'dev'],
    ['src/environments/environment.local.ts', 'angular', null],
    ['src/main/resources/application.properties', 'properties', null],
    ['src/main/resources/application-producao.yml', 'yaml', 'production'],
    ['.env', 'dotenv', null],
    ['.env.test', 'dotenv', 'qa'],
    ['env.json', 'json', null],
  ])('%s (%s) is of tier %s', (path, format, tier) => {
    expect(envTierOf(path, format)).toBe(tier);
  });
});

const file = (path: string, format: string, extra: Partial<EnvFile> = {}): EnvFile => ({ path, format, label: envLabel(path, format), variables: [], ...extra });
const labels = (type: string, files: EnvFile[], creating: string | null = null) => missingEnvFiles(type, files, creating).map((f) => f.label);

describe('suggested and missing files', () => {
  it('suggests the files of each project type in order, with format and label', () => {
    expect(suggestedEnvFiles('Angular')).toEqual([
      { path: 'src/environments/environment.ts', format: 'angular', label: 'Production' },
      { path: 'src/environments/environment.development.ts', format: 'angular', label: 'Dev' },
      { path: 'src/environments/environment.staging.ts', format: 'angular', label: 'QA' },
    ]);
    expect(suggestedEnvFiles('Flutter').map((f) => [f.path, f.label])).toEqual([['.env', '.env'], ['env.json', 'Dart define']]);
    expect(suggestedEnvFiles('SpringBoot').map((f) => [f.path, f.format, f.label])).toEqual([
      ['src/main/resources/application.properties', 'properties', 'Default'],
      ['.env', 'dotenv', '.env'],
    ]);
    expect(suggestedEnvFiles('Go')).toEqual([{ path: '.env', format: 'dotenv', label: '.env' }]);
  });

  it.each([
    ['a Flutter project without files', 'Flutter', [], null, ['.env', 'Dart define']],
    ['SpringBoot with only application-dev', 'SpringBoot', [file('src/main/resources/application-dev.properties', 'properties')], null, ['Default', '.env']],
    ['Angular with environment.prod.ts (prod covered)', 'Angular', [file('src/environments/environment.prod.ts', 'angular')], null, ['Dev', 'QA']],
    ['Angular with .env.test (qa covered by a dotenv file)', 'Angular', [file('.env.test', 'dotenv')], null, ['Production', 'Dev']],
    ['a file of an unknown format covers nothing', 'Angular', [file('src/environments/environment.staging.ts', 'toml')], null, ['Production', 'Dev']],
    ['a file being created is not offered', 'Angular', [], 'src/environments/environment.staging.ts', ['Production', 'Dev']],
    ['a listed path is not offered', 'Node', [file('.env', 'dotenv')], null, []],
  ])('%s', (_name, type, files, creating, expected) => {
    expect(labels(type, files as EnvFile[], creating as string | null)).toEqual(expected);
  });
});

describe('notes and the file list', () => {
  it('notes only angular and json files', () => {
    expect(envNote('angular')).toBe('Bundled into the client. Do not put secrets here.');
    expect(envNote('json')).toBe('Passed with --dart-define-from-file.');
    expect(envNote('dotenv')).toBeNull();
    expect(envNote('yaml')).toBeNull();
  });

  it('replaces a file of the same path or adds one, keeping the list sorted by path', () => {
    const list = [file('src/environments/environment.ts', 'angular'), file('.env', 'dotenv')];
    const added = withFile(list, file('src/environments/environment.staging.ts', 'angular'));
    expect(added.map((f) => f.path)).toEqual(['.env', 'src/environments/environment.staging.ts', 'src/environments/environment.ts']);
    const replaced = withFile(added, file('.env', 'dotenv', { variables: [{ key: 'A', value: '1' }] }));
    expect(replaced).toHaveLength(3);
    expect(replaced[0].variables).toEqual([{ key: 'A', value: '1' }]);
  });
});
