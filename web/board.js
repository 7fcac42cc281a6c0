// The world board of the site that served the page: probed at /api/v1/ of the same origin; when there is
// one, its all-time and weekly tables beside or under the game, tickets for the games, and each finished
// game sent once the player has agreed (asked once, the answer kept in the browser).
'use strict';

(function () {
  if (!window.Module || !window.Module.plinxPage) return;  // the page runs no game here
  var API = location.origin + '/api/v1/';
  var SHOWN_ROWS = 25;
  var TICKET_RETRY_MS = 30000;
  var STORE = { key: 'plinx.board.playerKey', name: 'plinx.board.name', consent: 'plinx.board.consent',
                queue: 'plinx.board.queue' };
  var panel = document.getElementById('board');
  var consentBox = document.getElementById('consent');
  var present = false, ticket = null, ticketAsked = false, gameTicket = null;
  var waitingForConsent = [];

  // ---- what the browser keeps: the player's key, the last name, the answer, the games not yet taken ----
  function kept(name) {
    try {
      return localStorage.getItem(name);
    } catch (error) {
      return null;
    }
  }
  function keep(name, value) {
    try {
      localStorage.setItem(name, value);
    } catch (error) {
      console.warn('plinx: the browser keeps nothing for the world board (' + error.message + ')');
    }
  }
  // 32 random bytes in URL-safe base64: the key that makes this browser's games one player's, never shown.
  function playerKey() {
    var key = kept(STORE.key);
    if (!key) {
      var bytes = crypto.getRandomValues(new Uint8Array(32));
      key = btoa(String.fromCharCode.apply(null, bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
      keep(STORE.key, key);
    }
    return key;
  }
  function queuedRuns() {
    try {
      return JSON.parse(kept(STORE.queue) || '[]');
    } catch (error) {
      return [];
    }
  }
  function keepQueue(runs) { keep(STORE.queue, JSON.stringify(runs)); }

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function api(path, options) { return fetch(API + path, options); }
  function post(path, body) {
    return api(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  }

  // ---- tickets: one at hand for the next game, fetched while the title shows ----
  function askForTicket() {
    if (ticketAsked || kept(STORE.consent) === 'no') return;
    ticketAsked = true;
    post('tickets', {}).then(function (answer) {
      return answer.status === 201 ? answer.json() : null;
    }).catch(function () { return null; }).then(function (body) {
      ticketAsked = false;
      if (body && typeof body.ticket === 'string' && Number.isInteger(body.seed)) {
        ticket = body;
        Module.boardTickets = (Module.boardTickets || 0) + 1;
      } else {
        setTimeout(askForTicket, TICKET_RETRY_MS);
      }
    });
  }

  // ---- finished games: kept until the board has taken or refused them ----
  function sendRun(run) {
    post('runs', run).then(function (answer) {
      if (answer.ok) return settle(run, null);
      return answer.json().catch(function () { return {}; }).then(function (body) {
        var why = body && body.error && body.error.message || 'status ' + answer.status;
        // A busy board or a limit of the moment is tried again; a game the board has looked at and will
        // never take is dropped.
        if (answer.status >= 400 && answer.status < 500 && answer.status !== 408 && answer.status !== 429) {
          console.warn('plinx: the world board refused a game: ' + why);
          settle(run, why);
        } else {
          console.warn('plinx: the world board did not take a game (' + why + '); it is sent again at the next start');
        }
      });
    }).catch(function (error) {
      console.warn('plinx: the world board did not take a game (' + error.message + '); it is sent again at the next start');
    });
  }
  function settle(run, refusal) {
    keepQueue(queuedRuns().filter(function (queued) { return queued.replay !== run.replay; }));
    if (!refusal) readBoards();
  }
  function sendAgreed(run) {
    keepQueue(queuedRuns().concat([run]));
    sendRun(run);
  }

  function askConsent() {
    consentBox.hidden = false;  // not focused: a key meant for the game must not answer it
  }
  consentBox.addEventListener('click', function (event) {
    var answer = event.target.getAttribute('data-answer');
    if (!answer) return;
    event.target.blur();
    keep(STORE.consent, answer);
    consentBox.hidden = true;
    var agreed = waitingForConsent;
    waitingForConsent = [];
    if (answer === 'yes') {
      agreed.forEach(sendAgreed);
      askForTicket();
    }
  });

  // ---- the tables: all-time and weekly, each row with a link that plays its game in the page ----
  function cell(row, text, className) {
    var td = document.createElement('td');
    td.textContent = text;  // names are text, never markup
    if (className) td.className = className;
    row.appendChild(td);
    return td;
  }
  function watchLink(run) {
    var link = document.createElement('a');
    link.href = API + 'runs/' + encodeURIComponent(run.id) + '/replay';
    link.textContent = 'watch';
    link.className = 'watch';
    link.addEventListener('click', function (event) {
      event.preventDefault();
      link.blur();
      fetch(link.href).then(function (answer) {
        if (!answer.ok) throw new Error('status ' + answer.status);
        return answer.arrayBuffer();
      }).then(function (buffer) {
        Module.plinxPage.watchReplay(new Uint8Array(buffer));
      }).catch(function (error) {
        Module.plinxPage.tell('This game cannot be fetched from the board (' + error.message + ').');
      });
    });
    return link;
  }
  function fill(which, body) {
    var table = panel.querySelector('table[data-board=' + which + ']');
    var rows = table.tBodies[0];
    rows.textContent = '';
    (body.runs || []).slice(0, SHOWN_ROWS).forEach(function (run) {
      var row = rows.insertRow();
      cell(row, run.rank, 'number');
      cell(row, run.name);
      cell(row, run.score, 'number');
      cell(row, run.level, 'number');
      cell(row, '').appendChild(watchLink(run));
    });
    if (!rows.rows.length) cell(rows.insertRow(), 'No games on this board yet.').colSpan = 5;
    var own = panel.querySelector('p[data-own=' + which + ']');
    own.textContent = body.own ? 'Your best: #' + body.own.rank + ', ' + body.own.score + ' points'
                               : 'You have no game on this board yet.';
  }
  function readBoards() {
    ['all-time', 'weekly'].forEach(function (which) {
      api('boards/' + which, { headers: { 'X-Player-Key': playerKey() } }).then(function (answer) {
        return answer.ok ? answer.json() : null;
      }).catch(function () { return null; }).then(function (body) {
        if (body) fill(which, body);
        Module.boardReads = (Module.boardReads || 0) + 1;
      });
    });
  }

  // ---- what the game asks (web/plinx_library.js) ----
  Module.plinxBoard = {
    // The seed of the ticket at hand, taken for the game that starts; null when there is none.
    takeTicket: function () {
      if (!present || !ticket) return null;
      gameTicket = ticket.ticket;
      var seed = ticket.seed;
      ticket = null;
      askForTicket();
      return seed;
    },
    sendGame: function (bytes, name) {
      if (!present || !gameTicket) return;
      var run = { ticket: gameTicket, name: name, playerKey: playerKey(), replay: base64(bytes) };
      gameTicket = null;
      var consent = kept(STORE.consent);
      if (consent === 'yes') {
        sendAgreed(run);
      } else if (consent !== 'no') {
        waitingForConsent.push(run);
        askConsent();
      }
    },
    lastName: function () { return present ? kept(STORE.name) || '' : ''; },
    keepLastName: function (name) { if (present) keep(STORE.name, name); },
    show: function () {
      if (!present) return;
      Module.plinxPage.showBoard(true);
      readBoards();
    },
  };

  // The site has a board when its health answers; the page is then laid out with the tables.
  api('health').then(function (answer) {
    return answer.ok ? answer.json() : null;
  }).catch(function () { return null; }).then(function (body) {
    if (!body || body.status !== 'ok') return;
    present = true;
    Module.plinxPage.showBoard(true);
    readBoards();
    askForTicket();
    if (kept(STORE.consent) === 'yes') queuedRuns().forEach(sendRun);
  });
})();
