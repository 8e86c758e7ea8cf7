// A text field drops the line breaks of pasted text; values must not silently lose them, so a
// paste that holds one is taken over and the whole text, breaks included, goes to the caller,
// whose checks then refuse it. Other pastes are left to the browser.

/** The field's value after the paste, when the pasted text holds a line break; else null. */
export function pasteWithLineBreaks(ev: ClipboardEvent): string | null {
  const text = ev.clipboardData?.getData('text/plain') ?? '';
  if (!/[\r\n]/.test(text)) return null;
  ev.preventDefault();
  const input = ev.currentTarget as HTMLInputElement;
  const start = input.selectionStart ?? input.value.length;
  const end = input.selectionEnd ?? start;
  return input.value.slice(0, start) + text + input.value.slice(end);
}
