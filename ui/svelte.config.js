// Svelte compiler settings for Vite and Vitest: runes everywhere.
export default {
  compilerOptions: { runes: true },
};
