// A scripted stand-in for the shell's script API, installed before the page's own script runs.
//
// The plan says how each command answers, call by call: `answers[command]` is a list of
// `{ ok: value }`, `{ err: text }` or `{ hold: true }`; a call with no answer left, or one that
// meets `hold`, stays pending until the test settles it. `openUrl` resolves unless the plan says
// `openUrl: 'reject'`. `platform` replaces navigator.platform. window.open is recorded, not run.

function installScriptedShell(plan) {
  const queues = Object.fromEntries(
    Object.entries(plan.answers ?? {}).map(([command, list]) => [command, [...list]]),
  );
  const record = { calls: [], opened: [], pending: [] };
  window.__scripted = record;

  const settle = (call, answer) => {
    call.settled = true;
    if ('err' in answer) call.reject(answer.err);
    else call.resolve(answer.ok);
  };

  // Settles the oldest pending call of the command.
  record.answer = (command, answer) => {
    const call = record.pending.find((entry) => entry.command === command && !entry.settled);
    if (!call) throw new Error(`no pending call of ${command}`);
    settle(call, answer);
  };

  const invoke = (command, args) => {
    record.calls.push({ command, args: args === undefined ? null : structuredClone(args) });
    return new Promise((resolve, reject) => {
      const call = { command, resolve, reject, settled: false };
      const answer = queues[command]?.shift();
      if (answer && !answer.hold) settle(call, answer);
      else record.pending.push(call);
    });
  };

  const openUrl = (url) => {
    record.calls.push({ command: 'openUrl', args: { url } });
    return plan.openUrl === 'reject'
      ? Promise.reject(`Not allowed to open url ${url}`)
      : Promise.resolve();
  };

  window.__APP_SHELL__ = { invoke, openUrl };
  window.open = (...args) => {
    record.opened.push(args);
    return null;
  };
  if (plan.platform !== undefined) {
    Object.defineProperty(Navigator.prototype, 'platform', { get: () => plan.platform });
  }
}

// Installs the scripted API into every document that the page loads from now on.
export function addScriptedShell(page, plan = {}) {
  return page.addInitScript(installScriptedShell, plan);
}

// Opens the page in a new tab of the browser context with the scripted API. The returned
// helpers read the recorded calls, settle pending ones, and hold the console lines.
export async function openScriptedPage(context, origin, plan = {}) {
  const page = await context.newPage();
  const consoleLines = [];
  const pageErrors = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  page.on('pageerror', (error) => pageErrors.push(error));
  await addScriptedShell(page, plan);
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  return {
    page,
    consoleLines,
    pageErrors,
    calls: () => page.evaluate(() => window.__scripted.calls),
    commands: async () => (await page.evaluate(() => window.__scripted.calls)).map((c) => c.command),
    opened: () => page.evaluate(() => window.__scripted.opened),
    // Settles a pending call and lets the page run until it awaits again.
    async answer(command, answer) {
      await page.evaluate(([c, a]) => window.__scripted.answer(c, a), [command, answer]);
      await idle(page);
    },
  };
}

// Lets every settled promise of the page run to its next await: the scripted answers settle at
// once, so one task turn is enough.
export function idle(page) {
  return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}
