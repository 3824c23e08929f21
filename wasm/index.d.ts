// Types of the package's one entry point, the same in a browser and under node.

/** A running engine. */
export interface TessarynEngine {
  /** Sends one or more UCI lines; a missing final newline is added. */
  send(text: string): void;
  /**
   * Ends the engine at once (its worker in a browser, its process under node),
   * abandoning any search; no line arrives after it. `send('quit')` ends it
   * once the commands before it are done.
   */
  terminate(): void;
}

/**
 * Starts the engine. Each line it prints (without the newline) goes to
 * onLine; onError hears of a failure to start or an engine that stopped.
 * In a browser the page must be cross-origin isolated, else this throws.
 */
export function startTessaryn(
  onLine: (line: string) => void,
  onError?: (message: string) => void,
): TessarynEngine;
