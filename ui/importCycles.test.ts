// The front end's imports form no cycle: arrows go from main.ts to the views, the services and the
// preview, never back. Type-only imports count too, since they tie the files together all the same.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const UI = dirname(new URL(import.meta.url).pathname);
// Test files are left out: nothing imports them, so they close no cycle.
const SOURCE = /^(?!.*\.test\.ts$).*\.(ts|svelte)$/;
const SKIPPED = new Set(['node_modules', 'dist', 'e2e', 'window', 'wine']);
// Static imports and re-exports (`import x from`, `import type`, `export { x } from`, `import './x.css'`) and import().
const IMPORT = /(?:\bimport|\bexport)\s*(?:type\s+)?(?:[\w*{}\s,$]+?\s+from\s*)?['"](\.{1,2}\/[^'"]+)['"]|\bimport\(\s*['"](\.{1,2}\/[^'"]+)['"]\s*\)/g;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return SKIPPED.has(name) ? [] : sourceFiles(path);
    return SOURCE.test(name) ? [path] : [];
  });
}

/** Each file's relative imports, resolved as Vite does (`./x` is x.ts, x.svelte.ts or x/index.ts). */
function importGraph(files: string[], read: (file: string) => string, exists: (file: string) => boolean) {
  const graph = new Map<string, string[]>();
  const unresolved: string[] = [];
  for (const file of files) {
    const targets: string[] = [];
    for (const match of read(file).matchAll(IMPORT)) {
      const base = resolve(dirname(file), match[1] ?? match[2]);
      const target = [base, `${base}.ts`, `${base}/index.ts`].find(exists);
      if (target) targets.push(target);
      else unresolved.push(`${file} → ${match[1] ?? match[2]}`);
    }
    graph.set(file, targets);
  }
  return { graph, unresolved };
}

/** One cycle per strongly connected group of files that import each other (Tarjan). */
function cycles(graph: Map<string, string[]>): string[][] {
  let next = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const found: string[][] = [];
  const visit = (file: string) => {
    index.set(file, next);
    low.set(file, next++);
    stack.push(file);
    for (const target of graph.get(file) ?? []) {
      if (!index.has(target)) {
        visit(target);
        low.set(file, Math.min(low.get(file)!, low.get(target)!));
      } else if (stack.includes(target)) {
        low.set(file, Math.min(low.get(file)!, index.get(target)!));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const group = stack.splice(stack.indexOf(file));
    if (group.length > 1 || graph.get(file)?.includes(file)) found.push(group.sort());
  };
  for (const file of graph.keys()) if (!index.has(file)) visit(file);
  return found;
}

describe('import cycles', () => {
  it('finds a cycle through type imports, re-exports and import(), and no cycle in a chain', () => {
    const texts: Record<string, string> = {
      '/u/main.ts': "import { a } from './services/a';\nimport './styles/theme.css';",
      '/u/services/a.ts': "import type { B } from '../preview/b';",
      '/u/preview/b.ts': "export { c } from '../services/c.svelte';",
      '/u/services/c.svelte.ts': "const d = await import('./d');",
      '/u/services/d/index.ts': "import {\n  a,\n  type A,\n} from '../a';",
      '/u/styles/theme.css': '',
      '/u/lone.svelte': "<script lang=\"ts\">import x from './services/d';</script>",
    };
    const { graph, unresolved } = importGraph(Object.keys(texts), (f) => texts[f], (f) => f in texts);
    expect(unresolved).toEqual([]);
    expect(cycles(graph)).toEqual([['/u/preview/b.ts', '/u/services/a.ts', '/u/services/c.svelte.ts', '/u/services/d/index.ts']]);
    texts['/u/services/d/index.ts'] = '';
    expect(cycles(importGraph(Object.keys(texts), (f) => texts[f], (f) => f in texts).graph)).toEqual([]);
  });

  it('finds none in the user interface, whose every relative import resolves', () => {
    const files = sourceFiles(UI);
    const { graph, unresolved } = importGraph(files, (f) => readFileSync(f, 'utf8'), (f) => existsSync(f) && statSync(f).isFile());
    expect(files).toContain(join(UI, 'main.ts'));
    expect(graph.get(join(UI, 'main.ts'))).toContain(join(UI, 'services', 'context.ts'));
    expect(unresolved).toEqual([]);
    expect(cycles(graph).map((group) => group.map((f) => relative(UI, f)))).toEqual([]);
  });
});
