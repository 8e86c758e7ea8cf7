// The environment service and one dialog's state against a scripted core: checks before sending,
// the commands' arguments, drafts, additions, creating a missing file and the error line.
import { describe, expect, it } from 'vitest';
import { EnvironmentService } from './EnvironmentService';
import { EnvironmentEditor } from './EnvironmentEditor.svelte';
import { envLabel, type EnvFile } from './environment';
import { ScriptedBridge } from './testing';

const project = { path: '/src/web', project_type: 'Angular' };
const envFile = (path: string, format: string, variables: [string, string][] = []): EnvFile => ({
  path, format, label: envLabel(path, format), variables: variables.map(([key, value]) => ({ key, value })),
});

/** A core that keeps files in memory and answers the three commands, or fails with `refuse`. */
function setup(files: EnvFile[], refuse: { cmd: string; error: unknown } | null = null) {
  const disk = new Map(files.map((f) => [f.path, structuredClone(f)]));
  const core = new ScriptedBridge((cmd, args) => {
    if (refuse?.cmd === cmd) throw refuse.error;
    if (cmd === 'list_project_env') return [...disk.values()];
    const current = disk.get(args.file) ?? envFile(args.file, args.file.endsWith('.ts') ? 'angular' : 'dotenv');
    const variables = current.variables.filter((v) => v.key !== args.key);
    if (cmd === 'save_project_env') variables.push({ key: args.key, value: args.value });
    const next = { ...current, variables };
    disk.set(args.file, next);
    return structuredClone(next);
  });
  const service = new EnvironmentService(core);
  return { core, service, editor: new EnvironmentEditor(service, project) };
}

describe('EnvironmentService', () => {
  it('sends the trimmed key and the untrimmed value with the project folder and type', async () => {
    const { core, service } = setup([]);
    await service.save(project, '.env', 'dotenv', '  API_URL \t', '  http://x ');
    await service.remove(project, '.env', ' API_URL ');
    expect(core.log).toEqual([
      { cmd: 'save_project_env', args: { path: '/src/web', projectType: 'Angular', file: '.env', key: 'API_URL', value: '  http://x ' } },
      { cmd: 'delete_project_env', args: { path: '/src/web', projectType: 'Angular', file: '.env', key: ' API_URL ' } },
    ]);
  });

  it.each([
    ['dotenv', '1PORT', 'x', 'Invalid variable name'],
    ['properties', 'server..port', 'x', 'Invalid variable name'],
    ['dotenv', 'OK', 'line\nbreak', 'Value cannot contain line breaks'],
  ])('refuses %s key %j value %j without calling the core', async (format, key, value, message) => {
    const { core, service } = setup([]);
    await expect(service.save(project, 'f', format, key, value)).rejects.toThrow(message);
    expect(core.log).toEqual([]);
  });
});

describe('EnvironmentEditor', () => {
  it('loads once and says so when the core cannot list the files', async () => {
    const { editor } = setup([], { cmd: 'list_project_env', error: 'Permission denied' });
    const loading = editor.load();
    expect(editor.loading).toBe(true);
    await loading;
    expect(editor.loading).toBe(false);
    expect(editor.error).toBe('Could not read environment files');
  });

  it('keeps an edit until it is saved; typing the old value back is no change', async () => {
    const { editor, core } = setup([envFile('src/environments/environment.ts', 'angular', [['apiUrl', 'a']])]);
    await editor.load();
    const [file] = editor.files;
    const variable = file.variables[0];
    editor.edit(file, variable, 'b');
    expect([editor.valueOf(file, variable), editor.isChanged(file, variable)]).toEqual(['b', true]);
    editor.edit(file, variable, 'a');
    expect(editor.isChanged(file, variable)).toBe(false);
    editor.edit(file, variable, 'c');
    expect(await editor.saveVariable(file, variable)).toBe(true);
    expect(core.log.at(-1)).toMatchObject({ cmd: 'save_project_env', args: { key: 'apiUrl', value: 'c' } });
    const saved = editor.files[0];
    expect(saved.variables).toEqual([{ key: 'apiUrl', value: 'c' }]);
    expect(editor.isChanged(saved, saved.variables[0])).toBe(false);
  });

  it('shows the check message or the fixed text, keeps what was typed, and clears the line on the next action', async () => {
    const files = [envFile('.env', 'dotenv', [['A', '1']])];
    const refused = setup(files, { cmd: 'save_project_env', error: 'No space left on device' });
    await refused.editor.load();
    const [file] = refused.editor.files;
    refused.editor.edit(file, file.variables[0], 'two\nlines');
    expect(await refused.editor.saveVariable(file, file.variables[0])).toBe(false);
    expect(refused.editor.error).toBe('Value cannot contain line breaks');
    refused.editor.edit(file, file.variables[0], '2');
    await refused.editor.saveVariable(file, file.variables[0]);
    expect(refused.editor.error).toBe('Could not save the variable');
    expect(refused.editor.valueOf(file, file.variables[0])).toBe('2');
    refused.editor.setAddition('.env', { name: '1PORT', value: '80' });
    await refused.editor.addVariable(file);
    expect(refused.editor.error).toBe('Invalid variable name');
    expect(refused.editor.addition('.env')).toEqual({ name: '1PORT', value: '80' });

    const deleting = setup(files, { cmd: 'delete_project_env', error: 'Variable not found' });
    await deleting.editor.load();
    expect(await deleting.editor.deleteVariable(deleting.editor.files[0], 'A')).toBe(false);
    expect(deleting.editor.error).toBe('Could not delete the variable');
    deleting.editor.startCreating(deleting.editor.missing[0]);
    expect(deleting.editor.error).toBe('');
  });

  it('adds and deletes variables and empties the add row after an add', async () => {
    const { editor } = setup([envFile('.env', 'dotenv', [['A', '1']])]);
    await editor.load();
    editor.setAddition('.env', { name: ' B ' });
    editor.setAddition('.env', { value: ' 2' });
    expect(await editor.addVariable(editor.files[0])).toBe(true);
    expect(editor.files[0].variables).toEqual([{ key: 'A', value: '1' }, { key: 'B', value: ' 2' }]);
    expect(editor.addition('.env')).toEqual({ name: '', value: '' });
    expect(await editor.deleteVariable(editor.files[0], 'A')).toBe(true);
    expect(editor.files[0].variables).toEqual([{ key: 'B', value: ' 2' }]);
  });

  it('creates a missing file from its first variable: listed in path order, no longer offered', async () => {
    const { editor } = setup([envFile('src/environments/environment.ts', 'angular'), envFile('.env', 'dotenv')]);
    await editor.load();
    expect(editor.missing.map((f) => f.label)).toEqual(['Dev', 'QA']);
    const qa = editor.missing[1];
    editor.startCreating(qa);
    expect(editor.creating).toEqual({ path: 'src/environments/environment.staging.ts', format: 'angular', label: 'QA' });
    expect(editor.missing.map((f) => f.label)).toEqual(['Dev']);
    editor.setAddition(qa.path, { name: 'apiUrl', value: 'https://qa' });
    expect(await editor.createFile()).toBe(true);
    expect(editor.creating).toBeNull();
    expect(editor.addition(qa.path)).toEqual({ name: '', value: '' });
    expect(editor.files.map((f) => f.path)).toEqual(['.env', 'src/environments/environment.staging.ts', 'src/environments/environment.ts']);
    expect(editor.missing.map((f) => f.label)).toEqual(['Dev']);
  });
});
