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

  append(text: string): void {
    if (!text) return;
    this.#chunks.push(text);
    this.#end += text.length;
    this.#trim();
  }

  /** The text from absolute position `from` (clamped to what is kept) to the end. */
  read(from = 0): OutputSlice {
    const begin = Math.max(from, this.#start);
    if (begin >= this.#end) return { from: this.#end, text: '', end: this.#end };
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

  text(): string {
    return this.read(this.#start).text;
  }

  #trim(): void {
    let excess = this.length - this.#cap;
    while (excess > 0) {
      const chunk = this.#chunks[this.#head];
      if (chunk.length <= excess) {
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
      this.#head = 0;
    }
  }
}
