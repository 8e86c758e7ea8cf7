// A map over items that runs at most `limit` operations at once and keeps the items' order.

/**
 * Runs `operation` over `items` with min(max(limit, 1), items.length) workers, each taking the next
 * untaken item until none is left. The results are in the order of the items. The first operation
 * that throws rejects the whole map; the workers still running finish their current item but take
 * no further one.
 */
export async function mapLimit<T, R>(items: readonly T[], limit: number, operation: (item: T, index: number) => Promise<R>): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  let failed = false;
  const worker = async () => {
    while (!failed && next < items.length) {
      const index = next++;
      try {
        results[index] = await operation(items[index], index);
      } catch (error) {
        failed = true;
        throw error;
      }
    }
  };
  const workers = Math.min(Math.max(Math.floor(limit) || 1, 1), items.length);
  await Promise.all(Array.from({ length: workers }, worker));
  return results;
}
