// One session's output as appended chunks with a cap: the oldest text is dropped first, and every
// character keeps its absolute position, so a view can resume exactly where it stopped writing.

export const OUTPUT_CAP = 8 * 1024 * 1024;

export interface OutputSlice {
  /** Absolute position of the first character of `text`. */
  from: number;
  text: string;
  /** Absolute position just after the text; pass it to the next read. */
  end: number;
}

export class OutputBuffer {
  #chunks: string[] = [];
  /** Absolute position of the first character of each chunk (of its original text). */
  #offsets: number[] = [];
  /** When each chunk arrived, in an order shared with other buffers (see `append`). */
  #stamps: number[] = [];
  #head = 0; // index of the first live chunk in #chunks
  #start = 0; // absolute position of the first kept character
  #end = 0; // absolute position after the last character
  #cap: number;

  constructor(cap = OUTPUT_CAP) {
    this.#cap = cap;
  }

  /** Absolute position of the oldest character still kept. */
  get start(): number {
    return this.#start;
  }

  /** Absolute position after the newest character (the total ever appended). */
  get end(): number {
    return this.#end;
  }

  get length(): number {
    return this.#end - this.#start;
  }

  /**
   * `stamp` orders this chunk among the chunks of every buffer of one owner (a counter), so the
   * owner can drop the oldest text of several buffers first; a lone buffer leaves it out.
   */
  append(text: string, stamp = 0): void {
    if (!text) return;
    this.#chunks.push(text);
    this.#offsets.push(this.#end);
    this.#stamps.push(stamp);
    this.#end += text.length;
    this.#trim();
  }

  /** The stamp of the oldest text kept; Infinity when nothing is kept. */
  get oldestStamp(): number {
    return this.length > 0 ? this.#stamps[this.#head] : Infinity;
  }

  /** Characters kept of the oldest chunk. */
  get oldestChunkLength(): number {
    return this.length > 0 ? this.#chunks[this.#head].length : 0;
  }

  /**
   * Drops at least `count` of the oldest characters (all when fewer are kept) and the rest of the
   * line the cut falls in, when that line ends within the chunk it goes on in, so what is kept
   * starts on a line of its own. Answers how many characters went.
   */
  dropOldest(count: number): number {
    const before = this.length;
    if (count <= 0 || before === 0) return 0;
    const want = Math.min(count, before);
    const endsLine = this.read(this.#start + want - 1, 1).text === '\n';
    this.#drop(want);
    if (!endsLine && this.length > 0) {
      const lineEnd = this.#chunks[this.#head].indexOf('\n');
      if (lineEnd >= 0) this.#drop(lineEnd + 1);
    }
    return before - this.length;
  }

  /**
   * The text from absolute position `from` (clamped to what is kept) to the end, or at most `max`
   * characters of it; `end` is then where the returned text stops.
   */
  read(from = 0, max = Infinity): OutputSlice {
    const begin = Math.max(from, this.#start);
    if (begin >= this.#end) return { from: this.#end, text: '', end: this.#end };
    if (begin + max < this.#end) return this.#readForward(begin, max);
    // Walk back from the newest chunk: views read mostly the recent tail.
    let pos = this.#end;
    let i = this.#chunks.length - 1;
    const parts: string[] = [];
    while (i >= this.#head && pos > begin) {
      const chunk = this.#chunks[i];
      const chunkStart = pos - chunk.length;
      parts.push(chunkStart < begin ? chunk.slice(begin - chunkStart) : chunk);
      pos = chunkStart;
      i--;
    }
    return { from: begin, text: parts.reverse().join(''), end: this.#end };
  }

  /** Finds the chunk holding `begin` by its offset and joins forward up to `max` characters. */
  #readForward(begin: number, max: number): OutputSlice {
    let lo = this.#head;
    let hi = this.#chunks.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.#offsets[mid] <= begin) lo = mid;
      else hi = mid - 1;
    }
    const parts: string[] = [];
    let want = max;
    for (let i = lo; i < this.#chunks.length && want > 0; i++) {
      const chunk = this.#chunks[i];
      // A trimmed head chunk starts later than its offset says.
      const chunkStart = i === this.#head ? this.#start : this.#offsets[i];
      const piece = chunk.slice(Math.max(0, begin - chunkStart), Math.max(0, begin - chunkStart) + want);
      parts.push(piece);
      want -= piece.length;
    }
    const text = parts.join('');
    return { from: begin, text, end: begin + text.length };
  }

  text(): string {
    return this.read(this.#start).text;
  }

  #trim(): void {
    this.#drop(this.length - this.#cap);
  }

  #drop(count: number): void {
    let excess = Math.min(count, this.length);
    while (excess > 0) {
      const chunk = this.#chunks[this.#head];
      if (chunk.length <= excess) {
        this.#chunks[this.#head] = ''; // let the text go now, not when the array is compacted
        this.#head++;
        this.#start += chunk.length;
        excess -= chunk.length;
      } else {
        this.#chunks[this.#head] = chunk.slice(excess);
        this.#start += excess;
        excess = 0;
      }
    }
    // Compact the array now and then instead of shifting on every drop.
    if (this.#head > 1024 && this.#head * 2 > this.#chunks.length) {
      this.#chunks = this.#chunks.slice(this.#head);
      this.#offsets = this.#offsets.slice(this.#head);
      this.#stamps = this.#stamps.slice(this.#head);
      this.#head = 0;
    }
  }
}
