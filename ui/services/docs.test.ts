// The document rules: tabs, the Swagger address and the sanitised rendering.
import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { documentTabs, swaggerUrl } from './docs';
import { createSanitizer, renderDocument } from './documentHtml';
import { sampleProject } from '../preview/samples';
import type { ProjectDocs } from './types';

const project = (docs: Partial<ProjectDocs>, type = 'Node') => sampleProject('api', type, 'npm run dev', { docs });
const sanitize = createSanitizer(new JSDOM('').window);

describe('documentTabs', () => {
  it.each([
    [{ readme: true, changelog: true, openapi_file: 'openapi.yaml' }, ['readme', 'changelog', 'openapi']],
    [{ changelog: true, openapi_file: 'docs/api.json' }, ['changelog', 'openapi']],
    [{ readme: false, changelog: false, openapi_file: null }, []],
  ])('%o gives %o', (docs, tabs) => {
    expect(documentTabs(project(docs))).toEqual(tabs);
  });
});

describe('swaggerUrl', () => {
  it.each([
    ['the last local address printed wins', { swagger_path: '/docs', api_port: 9000 }, 'Node', 'Local: http://localhost:5173/\r\nlater on http://127.0.0.1:3001/x\r\n', 'http://127.0.0.1:3001/docs'],
    ['a path without a slash gains one', { swagger_path: 'api-docs' }, 'Node', '', 'http://127.0.0.1:3000/api-docs'],
    ['without output: the API port', { swagger_path: '/swagger-ui.html', api_port: 8081 }, 'SpringBoot', 'no address here', 'http://127.0.0.1:8081/swagger-ui.html'],
    ['without both: 8080 for Spring Boot', { swagger_path: '/swagger-ui.html' }, 'SpringBoot', '', 'http://127.0.0.1:8080/swagger-ui.html'],
    ['colour codes around the port are looked through', { swagger_path: '/docs' }, 'Node', 'http://localhost:\x1b[1m5173\x1b[22m/', 'http://127.0.0.1:5173/docs'],
    ['one digit or six are no port', { swagger_path: '/docs' }, 'Node', 'localhost:8 and localhost:123456', 'http://127.0.0.1:3000/docs'],
    ['other hosts do not count', { swagger_path: '/docs' }, 'Node', 'http://192.168.1.5:4000/ http://example.com:4001/', 'http://127.0.0.1:3000/docs'],
  ])('%s', (_, docs, type, output, url) => {
    expect(swaggerUrl(project(docs, type), output)).toBe(url);
  });

  it('is none without a Swagger path', () => {
    expect(swaggerUrl(project({ api_port: 8080 }), 'localhost:8080')).toBeNull();
  });
});

describe('renderDocument', () => {
  it('drops scripts and event handlers from Markdown and its inline HTML', () => {
    const html = renderDocument('readme', '# Title\n\n<script>alert(1)</script>\n\n<img src="x.png" onerror="alert(2)">\n\n[x](javascript:alert(3))', sanitize);
    expect(html).toContain('<h1>Title</h1>');
    expect(html).toContain('<img src="x.png">');
    expect(html).not.toMatch(/script|onerror|javascript:/i);
  });

  it('applies GitHub-style extensions and keeps single line breaks', () => {
    const html = renderDocument('readme', '| a | b |\n| - | - |\n| 1 | 2 |\n\none\ntwo ~~gone~~', sanitize);
    expect(html).toContain('<table>');
    expect(html).toContain('<del>gone</del>');
    expect(html).toContain('one\ntwo');
    expect(html).not.toContain('<br');
  });

  it('shows an OpenAPI file literally in a preformatted block', () => {
    const html = renderDocument('openapi', 'description: "<tag> & <script>x</script>"', sanitize);
    expect(html).toBe('<pre><code>description: "&lt;tag&gt; &amp; &lt;script&gt;x&lt;/script&gt;"</code></pre>');
  });
});
