// The environment dialog against real files, in the browser and in the desktop window: values
// changed, added and deleted on disk, a missing file created, a pasted line break and a core
// refusal shown in the error line with nothing written.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { startApp, importFolder, tempDir, eventually } from './helpers.mjs';

let root;
let folder;
let app;
let page;

const BROKEN_DEV = 'export const settings = { apiUrl: "x" };\n';

before(async () => {
  root = tempDir('env');
  folder = join(root, 'envlab');
  const put = (rel, text) => {
    mkdirSync(dirname(join(folder, rel)), { recursive: true });
    writeFileSync(join(folder, rel), text);
  };
  put('api/package.json', JSON.stringify({ name: 'api', scripts: { dev: 'node server.js' } }));
  put('api/.env', '# api settings\nPORT=3000\nAPI_KEY=abc123\n');
  put('billing/build.gradle', "plugins {\n  id 'org.springframework.boot' version '3.2.0'\n}\n");
  put('billing/src/main/resources/application-dev.properties', 'server.port=8081\nspring.application.name=billing\n');
  put('storefront/angular.json', '{"projects":{}}');
  put('storefront/package.json', JSON.stringify({ name: 'storefront', scripts: { start: 'ng serve' } }));
  put('storefront/src/environments/environment.ts', "export const environment = {\n  production: true,\n  apiUrl: 'https://api.example.com',\n};\n");
  // A file the core cannot parse: listed with its error, and saving into it is refused.
  put('storefront/src/environments/environment.development.ts', BROKEN_DEV);

  app = await startApp();
  page = await app.open();
  await importFolder(page, folder, 'storefront');
});

after(async () => {
  await page?.close();
  await app?.stop();
  if (root) rmSync(root, { recursive: true, force: true });
});

const read = (rel) => readFileSync(join(folder, rel), 'utf8');

async function openEnvironment(name) {
  await page.getByRole('button', { name: `Environment for ${name}` }).click();
  const dialog = page.getByTestId('environment-dialog');
  await dialog.getByTestId('env-file').first().waitFor();
  return dialog;
}

async function closeDialog(dialog) {
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
}

/** The Save button beside the value field labelled `label`. */
function saveButton(dialog, label) {
  return dialog.getByTestId('env-variable').filter({ has: page.getByLabel(label) }).getByRole('button', { name: 'Save' });
}

/** Puts `text` on the clipboard and pastes it into `field` with the keyboard. */
async function pasteInto(field, text) {
  await page.writeClipboard(text);
  await field.click();
  await field.press('Control+A');
  await field.press('Control+V');
}

test('a .env value changed, a variable added and one deleted reach the file', async () => {
  const dialog = await openEnvironment('api');
  await dialog.getByText('api', { exact: true }).waitFor();
  const file = dialog.locator('[data-testid=env-file][data-path=".env"]');
  assert.equal(await file.locator('strong').textContent(), '.env');
  // Focus lands in the first field.
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'PORT value');

  const port = dialog.getByLabel('PORT value');
  const save = saveButton(dialog, 'PORT value');
  assert.equal(await save.isDisabled(), true);
  await port.fill('3001');
  assert.equal(await save.isDisabled(), false);
  await port.fill('3000');
  assert.equal(await save.isDisabled(), true, 'typing the old value back disables Save');
  await port.fill('4000');
  await save.click();
  await eventually(() => save.isDisabled(), { what: 'Save disabled after saving' });
  assert.equal(read('api/.env'), '# api settings\nPORT=4000\nAPI_KEY=abc123\n');

  // Enter in the add row adds; blanks around the name are dropped.
  await dialog.getByLabel('New variable in .env').fill('  DEBUG ');
  await dialog.getByLabel('New value in .env').fill('true');
  await dialog.getByLabel('New value in .env').press('Enter');
  await dialog.getByLabel('DEBUG value').waitFor();
  assert.equal(await dialog.getByLabel('New variable in .env').inputValue(), '');
  assert.match(read('api/.env'), /^DEBUG=true$/m);

  await file.getByTestId('env-variable').filter({ hasText: 'API_KEY' }).getByRole('button', { name: 'Delete' }).click();
  await dialog.getByLabel('API_KEY value').waitFor({ state: 'detached' });
  assert.doesNotMatch(read('api/.env'), /API_KEY/);
  assert.match(read('api/.env'), /^PORT=4000$/m);
  await closeDialog(dialog);
});

test('a pasted line break and a bad name are refused before anything is sent', async () => {
  const dialog = await openEnvironment('api');
  const before = read('api/.env');
  const port = dialog.getByLabel('PORT value');
  await pasteInto(port, '5000\nEVIL=1');
  await saveButton(dialog, 'PORT value').click();
  await dialog.getByTestId('environment-error').getByText('Value cannot contain line breaks').waitFor();

  // A pasted value without a line break is the browser's own paste.
  await pasteInto(dialog.getByLabel('New value in .env'), 'plain');
  assert.equal(await dialog.getByLabel('New value in .env').inputValue(), 'plain');
  await dialog.getByLabel('New variable in .env').fill('1PORT');
  await dialog.getByRole('button', { name: 'Add', exact: true }).click();
  await dialog.getByTestId('environment-error').getByText('Invalid variable name').waitFor();
  assert.equal(read('api/.env'), before, 'the file is byte for byte unchanged');
  await closeDialog(dialog);
});

test('an Angular project: an unreadable file shows its error, a refusal by the core, and QA created from its button', async () => {
  const dialog = await openEnvironment('storefront');
  const paths = () => dialog.getByTestId('env-file').evaluateAll((els) => els.map((e) => e.dataset.path));
  assert.deepEqual((await paths()).sort(), ['src/environments/environment.development.ts', 'src/environments/environment.ts']);
  await dialog.getByText('Bundled into the client. Do not put secrets here.').first().waitFor();
  const broken = dialog.locator('[data-testid=env-file][data-path="src/environments/environment.development.ts"]');
  await broken.getByText('No environment object').waitFor();

  // The core refuses a save into the file it cannot parse; its own text is not shown.
  await dialog.getByLabel('New variable in Dev').fill('apiUrl');
  await dialog.getByLabel('New value in Dev').fill('http://dev');
  await broken.getByRole('button', { name: 'Add', exact: true }).click();
  await dialog.getByTestId('environment-error').getByText('Could not save the variable').waitFor();
  assert.equal(read('storefront/src/environments/environment.development.ts'), BROKEN_DEV);

  // Production and Dev are covered; only QA is offered.
  const offered = await dialog.locator('.missing button').allTextContents();
  assert.deepEqual(offered, ['Add QA']);
  await dialog.getByRole('button', { name: 'Add QA' }).click();
  assert.equal(await dialog.getByTestId('environment-error').count(), 0, 'choosing a file clears the error line');
  const creating = dialog.getByTestId('env-creating');
  await creating.getByText('src/environments/environment.staging.ts').waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'New variable name');
  await page.keyboard.type('apiUrl');
  await dialog.getByLabel('New variable value').fill('https://qa.example.com');
  await creating.getByRole('button', { name: 'Add', exact: true }).click();
  await creating.waitFor({ state: 'detached' });
  assert.deepEqual(await paths(), [
    'src/environments/environment.development.ts',
    'src/environments/environment.staging.ts',
    'src/environments/environment.ts',
  ]);
  assert.equal(await dialog.getByRole('button', { name: 'Add QA' }).count(), 0);
  const staging = dialog.locator('[data-testid=env-file][data-path="src/environments/environment.staging.ts"]');
  assert.equal(await staging.locator('strong').textContent(), 'QA');
  assert.match(read('storefront/src/environments/environment.staging.ts'), /apiUrl: 'https:\/\/qa\.example\.com'/);

  // A long value scrolls inside its field instead of widening the dialog.
  const value = dialog.getByLabel('apiUrl value').first();
  const width = (await dialog.boundingBox()).width;
  await value.fill('x'.repeat(2000));
  assert.equal((await dialog.boundingBox()).width, width);
  await closeDialog(dialog);
});

test('a Spring Boot project with only application-dev.properties', async () => {
  const dialog = await openEnvironment('billing');
  const file = dialog.locator('[data-testid=env-file][data-path="src/main/resources/application-dev.properties"]');
  assert.equal(await file.locator('strong').textContent(), 'Dev');
  assert.deepEqual(await dialog.locator('.missing button').allTextContents(), ['Add Default', 'Add .env']);

  await dialog.getByLabel('New variable in Dev').fill('server..port');
  await dialog.getByLabel('New value in Dev').press('Enter');
  await dialog.getByTestId('environment-error').getByText('Invalid variable name').waitFor();

  const port = dialog.getByLabel('server.port value');
  await port.fill('9090');
  await port.press('Enter');
  await dialog.getByTestId('environment-error').waitFor({ state: 'detached' });
  const save = saveButton(dialog, 'server.port value');
  await eventually(() => save.isDisabled(), { what: 'Save disabled after saving' });
  assert.equal(read('billing/src/main/resources/application-dev.properties'), 'server.port=9090\nspring.application.name=billing\n');
  assert.deepEqual(page.problems, []);
  await closeDialog(dialog);
});
