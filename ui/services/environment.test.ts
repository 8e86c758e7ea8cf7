// Tables for the environment editor's rules: formats, labels, classes, offered files, checks.
import { describe, expect, it } from 'vitest';
import {
  envClassOf,
  envFormatOf,
  envLabel,
  envNote,
  envValidationMessage,
  missingEnvFiles,
  suggestedEnvFiles,
  withFile,
  type EnvFile,
} from './environment';

describe('envFormatOf', () => {
  it.each([
    ['env.json', 'Flutter', 'json'],
    ['env.json', 'Node', null],
    ['src/environments/environment.ts', 'Angular', 'angular'],
    ['src/environments/environment.staging.ts', 'Angular', 'angular'],
    ['src/environments/environment.a.b.ts', 'Angular', null],
    ['src/environments/environment.ts', 'Node', null],
    ['src/main/resources/application.properties', 'SpringBoot', 'properties'],
    ['src/main/resources/application-dev.properties', 'SpringBoot', 'properties'],
    ['src/main/resources/application-dev.yml', 'SpringBoot', 'yaml'],
    ['src/main/resources/application.yaml', 'SpringBoot', 'yaml'],
    ['src/main/resources/application.properties', 'Java', null],
    ['.env', 'Rust', 'dotenv'],
    ['.env.staging', 'Angular', 'dotenv'],
    ['.env.qa', 'Node', null],
    ['src/.env', 'Node', null],
    ['./.env', 'Node', null],
    ['src//environments/environment.ts', 'Angular', null],
    ['../.env', 'Node', null],
  ])('%s in a %s project is %s', (path, type, format) => {
    expect(envFormatOf(path, type)).toBe(format);
  });
});

describe('envLabel and envClassOf', () => {
  it.each([
    ['env.json', 'json', 'Dart define', null],
    ['src/environments/environment.ts', 'angular', 'Production', 'prod'],
    ['src/environments/environment.prod.ts', 'angular', 'Production', 'prod'],
    ['src/environments/environment.development.ts', 'angular', 'Dev', 'dev'],
    ['src/environments/environment.staging.ts', 'angular', 'QA', 'qa'],
    ['src/environments/environment.Homologação.ts', 'angular', 'QA', 'qa'],
    ['src/environments/environment.local.ts', 'angular', 'Local', null],
    ['src/environments/environment..ts', 'angular', 'environment..ts', null],
    ['src/main/resources/application.properties', 'properties', 'Default', null],
    ['src/main/resources/application-.properties', 'properties', 'Default', null],
    ['src/main/resources/application-dev.properties', 'properties', 'Dev', 'dev'],
    ['src/main/resources/application-producao.yml', 'yaml', 'Production', 'prod'],
    ['src/main/resources/application-cloud.yaml', 'yaml', 'cloud', null],
    ['.env', 'dotenv', '.env', null],
    ['.env.local', 'dotenv', '.env.local', null],
    ['.env.test', 'dotenv', 'QA', 'qa'],
    ['.env.development', 'dotenv', 'Dev', 'dev'],
    ['notes.txt', 'other', 'notes.txt', null],
  ])('%s (%s) is labelled %s, class %s', (path, format, label, cls) => {
    expect(envLabel(path, format)).toBe(label);
    expect(envClassOf(path, format)).toBe(cls);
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

describe('envValidationMessage', () => {
  it.each([
    ['dotenv', 'API_URL', 'x', null],
    ['dotenv', '_private', '', null],
    ['dotenv', '1PORT', 'x', 'Invalid variable name'],
    ['dotenv', 'MY-KEY', 'x', 'Invalid variable name'],
    ['dotenv', '', 'x', 'Invalid variable name'],
    ['angular', 'apiUrl', 'x', null],
    ['angular', '1PORT', 'x', 'Invalid variable name'],
    ['angular', 'api-url', 'x', 'Invalid variable name'],
    ['properties', 'server.port', '8080', null],
    ['properties', 'my-key', 'x', null],
    ['yaml', 'spring.datasource.url', 'x', null],
    ['properties', 'server..port', 'x', 'Invalid variable name'],
    ['yaml', 'server.', 'x', 'Invalid variable name'],
    ['properties', '.server', 'x', 'Invalid variable name'],
    ['json', 'any key at all', 'x', null],
    ['json', '', 'x', 'Invalid variable name'],
    ['json', 'a\nb', 'x', 'Invalid variable name'],
    ['dotenv', 'OK', 'a\nb', 'Value cannot contain line breaks'],
    ['json', 'k', 'a\rb', 'Value cannot contain line breaks'],
    // The value is checked before the key.
    ['dotenv', '1PORT', 'a\r\nb', 'Value cannot contain line breaks'],
  ])('%s key %j value %j gives %s', (format, key, value, message) => {
    expect(envValidationMessage(format, key, value)).toBe(message);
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
