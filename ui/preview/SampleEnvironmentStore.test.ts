// The sample environment files: listing copies, saving (also into a new file), removing, and the
// core's error texts.
import { describe, expect, it } from 'vitest';
import { SampleEnvironmentStore } from './SampleEnvironmentStore';
import { SAMPLE_ROOT } from './samples';

const project = (name: string, project_type: string) => ({ path: `${SAMPLE_ROOT}/${name}`, project_type });
const web = project('web-console', 'Angular');

describe('SampleEnvironmentStore', () => {
  it('lists the sample files of a project in order, and none for others', async () => {
    const store = new SampleEnvironmentStore();
    const files = await store.list(web);
    expect(files.map((f) => [f.path, f.format, f.label, f.variables.map((v) => v.key)])).toEqual([
      ['src/environments/environment.ts', 'angular', 'Production', ['production', 'apiUrl']],
      ['src/environments/environment.development.ts', 'angular', 'Dev', ['production', 'apiUrl']],
    ]);
    expect((await store.list(project('mobile', 'Flutter'))).map((f) => f.label)).toEqual(['.env', 'Dart define']);
    expect(await store.list(project('notifier', 'Go'))).toEqual([]);
  });

  it('answers copies: changing an answer changes nothing kept', async () => {
    const store = new SampleEnvironmentStore();
    (await store.list(web))[0].variables[0].value = 'changed';
    expect((await store.list(web))[0].variables[0].value).toBe('true');
  });

  it('sets a value, appends a new variable, and keeps each project to itself', async () => {
    const store = new SampleEnvironmentStore();
    const billing = project('billing-api', 'Node');
    await store.save(billing, '.env', 'PORT', '3100');
    const saved = await store.save(billing, '.env', 'LOG_LEVEL', 'debug');
    expect(saved.variables).toEqual([
      { key: 'PORT', value: '3100' },
      { key: 'DATABASE_URL', value: 'postgres://localhost:5432/billing' },
      { key: 'LOG_LEVEL', value: 'debug' },
    ]);
    expect((await new SampleEnvironmentStore().list(billing))[0].variables[0].value).toBe('3000');
  });

  it('saving into environment.staging.ts creates that file, labelled QA', async () => {
    const store = new SampleEnvironmentStore();
    const created = await store.save(web, 'src/environments/environment.staging.ts', 'apiUrl', 'https://staging.example.com');
    expect(created).toEqual({
      path: 'src/environments/environment.staging.ts',
      format: 'angular',
      label: 'QA',
      variables: [{ key: 'apiUrl', value: 'https://staging.example.com' }],
    });
    expect((await store.list(web)).map((f) => f.label)).toEqual(['Production', 'Dev', 'QA']);
  });

  it.each([
    ['a file that is no environment file of the type', 'src/main/resources/application.properties', 'A', 'x', 'This file is not an environment file for the project'],
    ['a path leaving the project', '../.env', 'A', 'x', 'This file is not an environment file for the project'],
    ['a value with a line break', '.env', 'A', 'x\ny', 'Value cannot contain line breaks'],
    ['a key the format refuses', '.env', '1A', 'x', 'Invalid variable name'],
  ])('refuses %s', async (_label, file, key, value, error) => {
    const store = new SampleEnvironmentStore();
    await expect(store.save(project('worker', 'Node'), file, key, value)).rejects.toBe(error);
    expect(await store.list(project('worker', 'Node'))).toEqual([]);
  });

  it('removes a variable; a missing key or file is "Variable not found"', async () => {
    const store = new SampleEnvironmentStore();
    const mobile = project('mobile', 'Flutter');
    expect((await store.remove(mobile, 'env.json', 'API_URL')).variables).toEqual([{ key: 'ENABLE_LOGS', value: 'false' }]);
    await expect(store.remove(mobile, 'env.json', 'API_URL')).rejects.toBe('Variable not found');
    await expect(store.remove(mobile, '.env.local', 'DEBUG')).rejects.toBe('Variable not found');
  });
});
