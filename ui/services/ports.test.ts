// The preferred port of a project: named in its command, else its API port, else its type's.
import { describe, expect, it } from 'vitest';
import { preferredPort } from './ports';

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
