// Pure rules of the start-commands dialog: wait cycles, the wait choices of a row and removing a row.
import type { Runner } from './types';

export interface EditedRunner {
  id: string;
  command: string;
  waitsFor: string | null;
}

/** True when following the waits from some runner comes back to a runner already passed. */
export function hasWaitCycle(runners: EditedRunner[]): boolean {
  const byId = new Map(runners.map((r) => [r.id, r]));
  for (const start of runners) {
    const passed = new Set<string>();
    let current: EditedRunner | undefined = start;
    while (current) {
      if (passed.has(current.id)) return true;
      passed.add(current.id);
      current = current.waitsFor ? byId.get(current.waitsFor) : undefined;
    }
  }
  return false;
}

/** The entries of row `index`'s wait choice besides "Starts immediately". */
export function waitChoices(runners: EditedRunner[], index: number): { id: string; label: string }[] {
  return runners
    .filter((_, i) => i !== index)
    .map((r) => ({ id: r.id, label: `After ${r.command.trim() || 'empty command'} is ready` }));
}

/** Removes one row and clears the wait of every row that waited for it. */
export function removeRunner(runners: EditedRunner[], id: string): EditedRunner[] {
  return runners.filter((r) => r.id !== id).map((r) => (r.waitsFor === id ? { ...r, waitsFor: null } : r));
}

export function canSave(runners: EditedRunner[]): boolean {
  return runners.length > 0 && runners.every((r) => r.command.trim() !== '') && !hasWaitCycle(runners);
}

export function toRunners(runners: EditedRunner[]): Runner[] {
  return runners.map((r) => ({ id: r.id, command: r.command, waitsFor: r.waitsFor }));
}
