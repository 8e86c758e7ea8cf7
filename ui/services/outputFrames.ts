// Terminal output as the core's socket carries it: a binary message of one or more records,
// each the session id's length and the text's length (unsigned 32-bit, big endian), then the
// session id and the text, both UTF-8. The text is decoded straight from the bytes: no JSON
// text to parse and unescape.

export interface OutputPiece {
  sessionId: string;
  text: string;
}

const HEADER_BYTES = 8;
// Invalid sequences become U+FFFD (the core has replaced them already; a record is never
// split inside a character).
const utf8 = new TextDecoder();

/** The pieces of output in `frame`, in order; null when it is not whole records. */
export function readOutputFrame(frame: ArrayBuffer | ArrayBufferView): OutputPiece[] | null {
  const bytes = frame instanceof ArrayBuffer
    ? new Uint8Array(frame)
    : new Uint8Array(frame.buffer, frame.byteOffset, frame.byteLength);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const pieces: OutputPiece[] = [];
  let at = 0;
  while (at < bytes.length) {
    if (bytes.length - at < HEADER_BYTES) return null;
    const idBytes = view.getUint32(at);
    const textBytes = view.getUint32(at + 4);
    const idStart = at + HEADER_BYTES;
    const textStart = idStart + idBytes;
    const end = textStart + textBytes;
    if (end > bytes.length) return null;
    pieces.push({
      sessionId: utf8.decode(bytes.subarray(idStart, textStart)),
      text: utf8.decode(bytes.subarray(textStart, end)),
    });
    at = end;
  }
  return pieces;
}
