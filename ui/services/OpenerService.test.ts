// The opener passes on web and mail addresses only.
import { describe, expect, it } from 'vitest';
import { OpenerService } from './OpenerService';
import { ScriptedBridge } from './testing';

describe('OpenerService', () => {
  it.each([
    ['https://example.com/a', true],
    ['HTTP://127.0.0.1:3000/', true],
    ['mailto:support@orlesk.app?subject=x', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['docs/guide.md', false],
  ])('%s is opened: %s', async (url, opened) => {
    const core = new ScriptedBridge(() => null);
    await new OpenerService(core).openUrl(url);
    expect(core.log).toEqual(opened ? [{ cmd: 'plugin:opener|open_url', args: { url } }] : []);
  });
});
