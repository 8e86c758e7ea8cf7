// Pure rules of the environment editor: which format a path has for a project type, its label and
// environment tier, the files offered for creation, the checks made before a save, the notes,
// and how the list of files is kept. The rows the core's rules must answer alike are in
// tests/data/env_rules.json, which both sides' tests read.
import { byLocale } from './sorting';

export type EnvFormat = 'dotenv' | 'properties' | 'yaml' | 'angular' | 'json';

export interface EnvVariable {
  key: string;
  value: string;
}

/** An environment file as the core answers it. */
export interface EnvFile {
  path: string;
  format: EnvFormat | string;
  label: string;
  variables: EnvVariable[];
  /** Set when the core could not read the file; its variables are then not shown. */
  error?: string | null;
}

/** A file the dialog offers to create. */
export interface SuggestedFile {
  path: string;
  format: EnvFormat;
  label: string;
}

/** The environment a file stands for, as the core's tiers name it. */
export type EnvTier = 'dev' | 'qa' | 'production';

const TIER_WORDS: Record<EnvTier, string[]> = {
  dev: ['dev', 'develop', 'development', 'desenvolvimento', 'desenv'],
  qa: ['qa', 'test', 'tests', 'teste', 'testes', 'quality', 'qualidade', 'homolog', 'homologacao', 'staging', 'stage'],
  production: ['prod', 'production', 'producao'],
};

const TIER_LABELS: Record<EnvTier, string> = { dev: 'Dev', qa: 'QA', production: 'Production' };

const DOTENV_PATHS = ['.env', '.env.local', '.env.development', '.env.production', '.env.staging', '.env.test'];
const ANGULAR_PATH = /^src\/environments\/environment(?:\.[A-Za-z0-9_-]+)?\.ts$/;
const PROPERTIES_PATH = /^src\/main\/resources\/application(?:-[A-Za-z0-9_-]+)?\.properties$/;
const YAML_PATH = /^src\/main\/resources\/application(?:-[A-Za-z0-9_-]+)?\.ya?ml$/;

const SUGGESTED_PATHS: Record<string, string[]> = {
  Flutter: ['.env', 'env.json'],
  Angular: ['src/environments/environment.ts', 'src/environments/environment.development.ts', 'src/environments/environment.staging.ts'],
  SpringBoot: ['src/main/resources/application.properties', '.env'],
};

const LINE_BREAK_MESSAGE = 'Value cannot contain line breaks';
const INVALID_NAME_MESSAGE = 'Invalid variable name';

/** The format of a relative path ("/" separators) in a project of the given type, or null. */
export function envFormatOf(path: string, projectType: string): EnvFormat | null {
  if (path.split('/').some((s) => s === '' || s === '.' || s === '..')) return null;
  if (projectType === 'Flutter' && path === 'env.json') return 'json';
  if (projectType === 'Angular' && ANGULAR_PATH.test(path)) return 'angular';
  if (projectType === 'SpringBoot' && PROPERTIES_PATH.test(path)) return 'properties';
  if (projectType === 'SpringBoot' && YAML_PATH.test(path)) return 'yaml';
  if (DOTENV_PATHS.includes(path)) return 'dotenv';
  return null;
}

function fileName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The part of an Angular file name between "environment." and ".ts", or null. */
function angularWord(name: string): string | null {
  const prefix = 'environment.';
  if (!name.startsWith(prefix) || !name.endsWith('.ts') || name.length < prefix.length + 3) return null;
  return name.slice(prefix.length, -3);
}

/** The name of a Spring file without ".properties", ".yaml" or ".yml". */
function springStem(name: string): string {
  return name.replace(/\.(?:properties|yaml|yml)$/, '');
}

/** The word in a file's name that may name its environment, or null. */
export function envWord(path: string, format: string): string | null {
  const name = fileName(path);
  let word: string | null = null;
  if (format === 'angular') {
    word = name === 'environment.ts' ? 'production' : angularWord(name);
  } else if (format === 'properties' || format === 'yaml') {
    const stem = springStem(name);
    if (stem.startsWith('application-')) word = stem.slice('application-'.length);
  } else if (format === 'dotenv') {
    if (name.startsWith('.env.')) word = name.slice('.env.'.length);
  }
  return word ? word : null;
}

/** The tier a word stands for, after decomposition, mark removal, lower case, trim. */
export function profileTier(word: string | null): EnvTier | null {
  if (word === null) return null;
  const normal = word.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().trim();
  for (const tier of Object.keys(TIER_WORDS) as EnvTier[]) {
    if (TIER_WORDS[tier].includes(normal)) return tier;
  }
  return null;
}

export function envTierOf(path: string, format: string): EnvTier | null {
  return profileTier(envWord(path, format));
}

/** The display name of a file in a format. */
export function envLabel(path: string, format: string): string {
  const name = fileName(path);
  if (format === 'json') return 'Dart define';
  if (format === 'angular') {
    if (name === 'environment.ts') return 'Production';
    const word = angularWord(name);
    if (!word) return name;
    const tier = profileTier(word);
    return tier ? TIER_LABELS[tier] : word[0].toUpperCase() + word.slice(1);
  }
  if (format === 'properties' || format === 'yaml') {
    const stem = springStem(name);
    const suffix = stem.startsWith('application-') ? stem.slice('application-'.length) : '';
    if (!suffix) return 'Default';
    const tier = profileTier(suffix);
    return tier ? TIER_LABELS[tier] : suffix;
  }
  if (format === 'dotenv' && name.startsWith('.env.')) {
    const tier = profileTier(name.slice('.env.'.length));
    if (tier) return TIER_LABELS[tier];
  }
  return name;
}

/** The files a project of this type is expected to have, in the order they are offered. */
export function suggestedEnvFiles(projectType: string): SuggestedFile[] {
  return (SUGGESTED_PATHS[projectType] ?? ['.env']).map((path) => {
    const format = envFormatOf(path, projectType)!;
    return { path, format, label: envLabel(path, format) };
  });
}

const KNOWN_FORMATS: readonly string[] = ['dotenv', 'properties', 'yaml', 'angular', 'json'];

/**
 * The suggested files still missing: neither listed nor being created, and of no tier that a
 * listed file of a known format already covers.
 */
export function missingEnvFiles(projectType: string, files: readonly EnvFile[], creating: string | null): SuggestedFile[] {
  const paths = new Set(files.map((f) => f.path));
  const covered = new Set(files.filter((f) => KNOWN_FORMATS.includes(f.format)).map((f) => envTierOf(f.path, f.format)));
  covered.delete(null);
  return suggestedEnvFiles(projectType).filter((s) => {
    if (paths.has(s.path) || s.path === creating) return false;
    const tier = envTierOf(s.path, s.format);
    return tier === null || !covered.has(tier);
  });
}

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;
const DOTTED = /^[A-Za-z_][A-Za-z0-9_.-]*$/;

function validKey(format: string, key: string): boolean {
  switch (format) {
    case 'json':
      return key !== '' && !/[\r\n]/.test(key);
    case 'properties':
    case 'yaml':
      return DOTTED.test(key) && !key.endsWith('.') && !key.includes('..');
    default:
      return IDENTIFIER.test(key);
  }
}

/** The message that refuses a trimmed key and a value for a format, or null when they pass. */
export function envValidationMessage(format: string, key: string, value: string): string | null {
  if (/[\r\n]/.test(value)) return LINE_BREAK_MESSAGE;
  return validKey(format, key) ? null : INVALID_NAME_MESSAGE;
}

export function envNote(format: string): string | null {
  if (format === 'angular') return 'Bundled into the client. Do not put secrets here.';
  if (format === 'json') return 'Passed with --dart-define-from-file.';
  return null;
}

/** The key under which an unsaved edit of one variable is kept. */
export function draftKey(path: string, key: string): string {
  return `${path}\u0000${key}`;
}

/** The list with `file` in place of the one of the same path (or added), sorted by path. */
export function withFile(files: readonly EnvFile[], file: EnvFile): EnvFile[] {
  const next = files.filter((f) => f.path !== file.path);
  next.push(file);
  return next.sort((a, b) => byLocale(a.path, b.path));
}
