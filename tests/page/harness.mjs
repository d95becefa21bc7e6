// Starts ambrook-asset-server and headless Chromium for the page tests.
import { spawn } from 'node:child_process';
import { mkdtemp, mkdir, rm } from 'node:fs/promises';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { after, before } from 'node:test';

export const outputFolder = process.env.AMBROOK_PAGE_OUTPUT ?? join(import.meta.dirname, 'test-results');

const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// The asset server on a free loopback port; it quits when its standard input closes.
export async function startAssetServer() {
  const binary = process.env.AMBROOK_ASSET_SERVER;
  if (!binary) throw new Error('AMBROOK_ASSET_SERVER names no asset server');
  const server = spawn(binary, ['0', '--quit-on-eof'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const line = text.match(/^(\d+)\n/);
      if (line) resolve(Number(line[1]));
    });
    server.once('exit', (code) => reject(new Error(`asset server ended with ${code}`)));
  });
  return {
    origin: `http://127.0.0.1:${port}`,
    async stop() {
      if (server.exitCode !== null) return;
      const exited = once(server, 'exit');
      server.stdin.end();
      await exited;
    },
  };
}

// A browser with a fresh profile and a window of the program's size.
export async function startBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'ambrook-page-'));
  await mkdir(outputFolder, { recursive: true });
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 800, height: 1000 },
    deviceScaleFactor: 1,
  });
  return {
    context,
    async stop() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Starts the asset server and the browser before a file's tests and stops both after them;
// the returned object holds them as `server` and `browser`.
export function useServerAndBrowser() {
  const fixture = {};
  before(async () => {
    fixture.server = await startAssetServer();
    fixture.browser = await startBrowser();
  });
  after(async () => {
    await fixture.browser?.stop();
    await fixture.server?.stop();
  });
  return fixture;
}
