'use strict';
// What the viewer and the director page share. The server writes in its WebSocket port; the
// host is the page's own.
const WSP = __ORVALE_WSP__, host = location.hostname;

const segmenter = (typeof Intl !== 'undefined' && Intl.Segmenter)
  ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
function graphemes(text) {
  if (segmenter) return Array.from(segmenter.segment(text), (s) => s.segment);
  return Array.from(text);
}

// The waveform's level bars, `count` of them at first. The function returned shows a state's
// levels, with more bars when it brings more, each styled by `paint(bar, level, index, bars)`.
function levelBars(waveform, count) {
  const bars = [];
  function addBar() {
    const bar = document.createElement('div');
    bar.className = 'b';
    waveform.appendChild(bar);
    bars.push(bar);
  }
  for (let i = 0; i < count; i++) addBar();
  return (audioLevels, paint) => {
    const levels = Array.isArray(audioLevels) ? audioLevels : [];
    while (bars.length < levels.length) addBar();
    for (let i = 0; i < bars.length; i++) paint(bars[i], Number(levels[i]) || 0, i, bars.length);
  };
}

// Keeps one WebSocket to the server open, trying again 1.5 s after it fails or closes. The page
// says what it does: `opened(send)` once connected, `state(message)` for each state the server
// sends, `retrying()` when a socket cannot be made, and `closed(event)` when the socket closes,
// answering false where trying again is pointless. Returns `send`, which sends only while the
// socket is open and tells whether it did.
function keepConnected(page) {
  let socket = null;
  let reconnectTimer = null;

  function send(message) {
    if (!socket || socket.readyState !== WebSocket.OPEN) return false;
    socket.send(JSON.stringify(message));
    return true;
  }

  function scheduleReconnect() {
    if (reconnectTimer !== null) return;
    reconnectTimer = setTimeout(() => { reconnectTimer = null; connect(); }, 1500);
  }

  function connect() {
    let ws;
    try {
      ws = new WebSocket('ws://' + host + ':' + WSP);
    } catch (e) {
      console.error(e);
      page.retrying();
      scheduleReconnect();
      return;
    }
    socket = ws;
    ws.onopen = () => {
      if (reconnectTimer !== null) { clearTimeout(reconnectTimer); reconnectTimer = null; }
      page.opened(send);
    };
    ws.onmessage = (event) => {
      try {
        page.state(JSON.parse(event.data));
      } catch (e) {
        console.error('orvale: state not shown', e);
      }
    };
    ws.onclose = (event) => {
      if (socket !== ws) return;
      if (page.closed(event) !== false) scheduleReconnect();
    };
    ws.onerror = () => { ws.close(); };
  }

  connect();
  return send;
}
