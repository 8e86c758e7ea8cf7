// Tables for the port rules: preferred port, server commands, free-port probe, command rewrite.
import { describe, expect, it } from 'vitest';
import { isServerCommand, preferredPort, probeFreePort, rewriteCommand } from './ports';

const project = (project_type: string, default_command: string, api_port: number | null = null) => ({
  project_type,
  default_command,
  docs: { api_port },
});

describe('preferredPort', () => {
  it.each([
    ['Angular', 'ng serve --port 4300', null, 4300],
    ['Node', 'ng serve --port 4300', null, 4300],
    ['Node', 'vite --port=5173', null, 5173],
    ['Node', 'npm run dev -- -p 5173', null, 5173],
    ['Node', 'next dev -p=3005', null, 3005],
    ['Node', 'npm run dev -- -p 0', 3100, 3100],
    ['Node', 'npm run dev -- -p 0', null, 3000],
    ['Node', 'npm run dev --port 70000 -p 3002', null, 3000],
    ['Node', 'run-p 4000', null, 3000],
    ['Node', 'x --port 4100 --port 4200', null, 4100],
    ['SpringBoot', './gradlew bootRun', 8081, 8081],
    ['Angular', 'npm start', null, 4200],
    ['Rust', 'cargo run', null, 8000],
    ['Go', 'go run .', null, 8080],
    ['Flutter', 'flutter run', null, 8080],
    ['Java', 'mvn compile exec:java', null, 8080],
    ['Unknown', '', null, 3000],
    ['Strange', '', null, 3000],
  ])('%s %j (api %s) -> %i', (type, command, api, expected) => {
    expect(preferredPort(project(type, command, api))).toBe(expected);
  });
});

describe('isServerCommand', () => {
  it.each([
    ['npm run build', false],
    ['ng build --watch', false],
    ['tsc --watch', false],
    ['  NPM RUN BUILD ', false],
    ['npm run watch:serve', true],
    ['npm run watch -- dev', true],
    ['', true],
    ['npm start', true],
    ['npm run build:prod', false],
    ['npm run prebuild-assets', true],
  ])('%j -> %s', (command, expected) => {
    expect(isServerCommand(command)).toBe(expected);
  });
});

describe('probeFreePort', () => {
  const takenRange = (lo: number, hi: number) => (p: number) => p >= lo && p <= hi;
  it.each([
    [4200, takenRange(4200, 4239), 4240],
    [4200, takenRange(4200, 4210), 4211],
    [4200, () => false, 4200],
    [65500, takenRange(65500, 65535), 65535],
    [65530, takenRange(65530, 65535), 65535],
    [0, () => false, 1],
    [3000, () => true, 3040],
  ])('from %i -> %i', (start, taken, expected) => {
    expect(probeFreePort(start, taken)).toBe(expected);
  });
});

describe('rewriteCommand', () => {
  it.each([
    ['Angular', 'npm start', 4201, 'npm start -- --port 4201'],
    ['Angular', 'ng serve', 4201, 'ng serve --port 4201'],
    ['Angular', 'yarn start', 4201, 'yarn start --port 4201'],
    ['Angular', 'ng serve --port 4300', 4301, 'ng serve --port 4301'],
    ['Node', 'npm run dev -- -p 5173', 5174, 'npm run dev -- -p 5174'],
    ['Node', 'PORT=3000 npm run dev', 3001, 'PORT=3001 npm run dev'],
    ['Node', 'npm run dev', 3001, 'PORT=3001 npm run dev'],
    ['SpringBoot', './mvnw spring-boot:run', 8081, './mvnw spring-boot:run -Dspring-boot.run.arguments=--server.port=8081'],
    ['SpringBoot', './gradlew bootRun', 8081, './gradlew bootRun --args=--server.port=8081'],
    ['Flutter', 'flutter run', 8081, 'flutter run --web-port 8081'],
    ['Rust', 'cargo run', 8001, 'PORT=8001 cargo run'],
    ['Go', 'go run .', 8080, 'go run .'],
    ['SpringBoot', './gradlew bootRun --args=--server.port=9000', 9001, './gradlew bootRun --args=--server.port=9001'],
    ['Node', 'npm run build', 3001, 'npm run build'],
    ['Node', '  npm run dev  ', 3000, 'npm run dev'],
    ['Java', 'PORT=1 a && PORT=2 b', 3005, 'PORT=3005 a && PORT=2 b'],
  ])('%s %j on %i -> %j', (type, command, port, expected) => {
    expect(rewriteCommand(project(type, command), port)).toBe(expected);
  });
});
