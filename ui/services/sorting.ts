// Locale-aware ordering of names, the one comparison the lists of paths and branches share.

const collator = new Intl.Collator();

export function byLocale(a: string, b: string): number {
  return collator.compare(a, b);
}

/** The names without duplicates, sorted. */
export function sortedUnique(names: Iterable<string>): string[] {
  return [...new Set(names)].sort(byLocale);
}
