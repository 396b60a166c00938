// Small helpers over the page's elements.

export const $ = (id) => document.getElementById(id);

// idle, busy, done or error: what the page is doing, for its style and its tests.
export function setState(state) {
  document.body.dataset.state = state;
}

export function showError(element, message) {
  element.textContent = message.trim();
  element.hidden = !message;
}

// A download link for `url` saved as `name`; none (disabled) without a URL.
export function setLink(link, url, name) {
  if (url) {
    link.href = url;
    link.download = name;
    link.removeAttribute('aria-disabled');
  } else {
    link.removeAttribute('href');
    link.setAttribute('aria-disabled', 'true');
  }
}

// 'fit' or 'im0': which of the two views is shown.
export function showView(name) {
  const fitShown = name === 'fit';
  $('fit-view').hidden = !fitShown;
  $('im0-view').hidden = fitShown;
  $('show-fit').setAttribute('aria-pressed', String(fitShown));
  $('show-im0').setAttribute('aria-pressed', String(!fitShown));
}
