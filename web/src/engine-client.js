// The page's side of the engine: one search at a time. A new search stops
// the running one, whose remaining output is ignored, and starts after its
// bestmove. A position the engine refuses ends its search at once: the
// engine would search the previous position instead.
import { startTessaryn } from './engine/index.mjs';

// The fields of an "info" line with a score; null for other lines.
export function parseInfo(line) {
  const words = line.split(' ');
  const info = {};
  for (let i = 1; i < words.length; i++) {
    switch (words[i]) {
      case 'depth': case 'seldepth': case 'multipv': case 'nodes': case 'nps': case 'time':
        info[words[i]] = Number(words[++i]);
        break;
      case 'score':
        info.score = { unit: words[++i], value: Number(words[++i]) };
        if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.bound = words[++i];
        break;
      case 'wdl':
        info.wdl = [Number(words[i + 1]), Number(words[i + 2]), Number(words[i + 3])];
        i += 3;
        break;
      case 'pv':
        info.pv = words.slice(i + 1).filter((move) => move);
        i = words.length;
        break;
      case 'string':
        return null;
      default:
        break;
    }
  }
  return info.score && info.pv ? info : null;
}

export class EngineClient {
  // onBusy(searching) hears when the engine starts and ends searching.
  constructor({ onReady, onError, onBusy = () => {} }) {
    this.current = null;  // the search whose output arrives now
    this.pending = null;  // the search to start after it
    this.engine = startTessaryn((line) => this.onLine(line), onError);
    this.onReady = onReady;
    this.onBusy = onBusy;
    this.engine.send('uci');
    this.engine.send('isready');
  }

  onLine(line) {
    if (line === 'readyok' && this.onReady) {
      const ready = this.onReady;
      this.onReady = null;
      ready();
    } else if (line.startsWith('info string invalid position') && this.current && !this.current.cancelled) {
      const search = this.current;
      this.stop();
      if (search.onRefused) search.onRefused(line.replace(/^info string invalid position:?\s*/, ''));
    } else if (line.startsWith('info ') && this.current && !this.current.cancelled) {
      const info = parseInfo(line);
      if (info && this.current.onInfo) this.current.onInfo(info);
    } else if (line.startsWith('bestmove')) {
      const search = this.current;
      this.current = null;
      if (search && !search.cancelled && search.onBestMove) search.onBestMove(line.split(' ')[1]);
      if (this.pending) {
        const next = this.pending;
        this.pending = null;
        this.start(next);
      }
      if (!this.current) this.onBusy(false);  // the callback may have started the next search
    }
  }

  // search: { commands: [UCI lines before go], go: 'go ...', onInfo, onBestMove,
  //           onRefused(reason) when the engine refuses the position }
  search(search) {
    if (this.current) {
      if (!this.current.cancelled) this.engine.send('stop');
      this.current.cancelled = true;
      this.pending = search;
    } else {
      this.start(search);
    }
  }

  stop() {
    this.pending = null;
    if (this.current && !this.current.cancelled) {
      this.current.cancelled = true;
      this.engine.send('stop');
    }
  }

  start(search) {
    for (const command of search.commands) this.engine.send(command);
    this.engine.send(search.go);
    this.current = search;
    this.onBusy(true);
  }
}
