// Runs before the page's modules: applies a stored light theme so a light start never paints dark first.
try {
  if (localStorage.getItem('orlesk-theme') === 'light') {
    document.documentElement.setAttribute('data-theme', 'light');
  }
} catch (e) {
  // Storage may be unavailable; the page then starts dark.
}
