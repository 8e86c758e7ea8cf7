// Which renderer a terminal draws with: WebGL only on a GPU unless the setting forces one.
import { describe, expect, it } from 'vitest';
import { isHardwareRenderer, rendererFor } from './rendering';

describe('isHardwareRenderer', () => {
  it.each([
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', false],
    ['Google SwiftShader', false],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', false],
    ['softpipe', false],
    ['ANGLE (Mesa, lavapipe, Vulkan 1.3)', false],
    ['Microsoft Basic Render Driver', false],
    ['Apple Software Renderer', false],
    ['WebKit WebGL', false], // masked: nothing to tell a GPU by
    ['', false],
    [null, false],
    ['ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)', true],
    ['AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.7, DRM 3.49)', true],
    ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3070 Direct3D11 vs_5_0 ps_5_0, D3D11)', true],
    ['Apple M1', true],
  ])('%s → %s', (name, hardware) => {
    expect(isHardwareRenderer(name)).toBe(hardware);
  });
});

describe('rendererFor', () => {
  it('asks about the GPU only for the automatic choice', () => {
    const asked: string[] = [];
    const gpu = (answer: boolean) => () => (asked.push('asked'), answer);
    expect([
      rendererFor('auto', gpu(true)),
      rendererFor('auto', gpu(false)),
      rendererFor('webgl', gpu(false)),
      rendererFor('dom', gpu(true)),
    ]).toEqual(['webgl', 'dom', 'webgl', 'dom']);
    expect(asked.length).toBe(2);
  });
});
