// The page's script in headless Chromium, driven through a scripted script API: the order of its
// calls, what each answer does to the controls, one install at a time, and the update banner.
import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { outputFolder, useServerAndBrowser } from './harness.mjs';
import { idle, openScriptedPage } from './scripted_shell.mjs';

const FILE_SERVER = 'https://files.ambrook.com';
const ofxServerUrl = (platform) => `${FILE_SERVER}/OFX/Vornix/${platform}/`;
const UPDATE_CHECK_URL = `${FILE_SERVER}/Plugin%20Derurar/version.json`;
const DOWNLOAD_URL = 'https://ambrook.com/downloads/';

const SELECT = '#quellin-select';
const INSTALL = '#quellin-install-btn';
const REFRESH = '#refresh-btn';

const record = (version, changelog = '', filename = `Vornix_v${version}_Win.zip`) => ({
  changelog,
  filename,
  version,
});
const VERSIONS = [
  record('1.2.0', 'Grain engine rewritten.\nNew presets.'),
  record('1.1.0'),
  record('1.0.0', 'First release.'),
];
const ok = (value) => ({ ok: value });
const err = (text) => ({ err: text });
const HOLD = { hold: true };
const NO_UPDATE = ok('{"version": "1.0.0"}');

const shared = useServerAndBrowser();
let opened = [];


// Every page of a test closes after it; none may have thrown or left a rejection unhandled.
afterEach(async () => {
  for (const { page, pageErrors } of opened) {
    await page.close();
    assert.deepEqual(pageErrors.map(String), [], 'errors in the page');
  }
  opened = [];
});

async function open(plan) {
  const scripted = await openScriptedPage(shared.browser.context, shared.server.origin, plan);
  opened.push(scripted);
  await idle(scripted.page);
  return scripted;
}

// A page whose list loaded with these records; the update check finds nothing new.
function openListed(versions = VERSIONS, answers = {}, plan = {}) {
  return open({
    ...plan,
    answers: {
      fetch_ofx_versions: [ok(versions)],
      get_installed_ofx_version: [ok('1.2.0')],
      fetch_url_text: [NO_UPDATE],
      ...answers,
    },
  });
}

// What the user sees of every control.
function controls(page) {
  return page.evaluate(() => {
    const select = document.getElementById('quellin-select');
    const status = document.getElementById('quellin-status');
    const section = document.getElementById('changelog-section');
    const installed = document.getElementById('installed-version');
    const refresh = document.getElementById('refresh-btn');
    return {
      options: [...select.options].map((option) => [option.value, option.textContent]),
      chosen: select.selectedIndex,
      install: document.getElementById('quellin-install-btn').disabled ? 'disabled' : 'enabled',
      status: [status.textContent, status.className],
      changelog:
        getComputedStyle(section).display === 'none'
          ? null
          : document.getElementById('changelog-content').innerText,
      installed: [installed.textContent, installed.className],
      refresh: [
        refresh.disabled ? 'disabled' : 'enabled',
        refresh.textContent.replace(/\s+/g, ' ').trim(),
        [...refresh.querySelectorAll('span')].map((span) => span.className),
      ],
    };
  });
}

const REFRESH_IDLE = ['enabled', '↻ Refresh', ['refresh-icon']];
const REFRESH_BUSY = ['disabled', '↻ Refreshing...', ['refresh-icon spinning']];

async function choose(page, index) {
  await page.selectOption(SELECT, { index });
  await idle(page);
}

async function click(page, selector) {
  await page.click(selector);
  await idle(page);
}

const callsOf = async (scripted, command) =>
  (await scripted.calls()).filter((call) => call.command === command);

const screenshot = (page, name) => page.screenshot({ path: join(outputFolder, `${name}.png`) });

describe('start-up', () => {
  for (const order of [
    ['fetch_ofx_versions', 'fetch_url_text'],
    ['fetch_url_text', 'fetch_ofx_versions'],
  ]) {
    test(`sends the list load before the update check; replies in the order ${order}`, async () => {
      const scripted = await open({
        answers: {
          fetch_ofx_versions: [HOLD],
          fetch_url_text: [HOLD],
          get_installed_ofx_version: [ok('1.1.0')],
        },
      });
      const { page } = scripted;
      assert.deepEqual(await scripted.calls(), [
        {
          command: 'fetch_ofx_versions',
          args: { serverUrl: ofxServerUrl('Win'), platform: 'Win', username: null, password: null },
        },
        { command: 'fetch_url_text', args: { url: UPDATE_CHECK_URL } },
      ]);
      assert.ok(scripted.consoleLines.includes('Checking for updates...'));
      const shown = await controls(page);
      assert.deepEqual(shown.status, ['Loading versions...', 'status-message loading']);
      assert.deepEqual(shown.options, [['', 'Loading versions...']]);
      assert.deepEqual(shown.installed, ['Checking...', 'installed-value']);

      const replies = {
        fetch_ofx_versions: ok(VERSIONS),
        fetch_url_text: ok('{"version": "1.2.0"}'),
      };
      for (const command of order) await scripted.answer(command, replies[command]);

      // The installed version is read without arguments, once the list has loaded.
      const calls = await scripted.calls();
      assert.deepEqual(calls.at(-1), { command: 'get_installed_ofx_version', args: null });
      assert.equal(calls.length, 3);
      assert.deepEqual(await controls(page), {
        options: [
          ['', 'Select a version...'],
          ['Vornix_v1.2.0_Win.zip', 'Vornix v1.2.0'],
          ['Vornix_v1.1.0_Win.zip', 'Vornix v1.1.0'],
          ['Vornix_v1.0.0_Win.zip', 'Vornix v1.0.0'],
        ],
        chosen: 0,
        install: 'disabled',
        status: ['Found 3 version(s) for Win', 'status-message success'],
        changelog: null,
        installed: ['1.1.0', 'installed-value'],
        refresh: REFRESH_IDLE,
      });
      assert.equal(await page.locator('.update-notification').count(), 1);
    });
  }

  test('takes the platform from navigator.platform', async () => {
    const cases = [
      ['MacIntel', 'Mac'],
      ['macOS', 'Mac'],
      ['Win32', 'Win'],
      ['Linux x86_64', 'Win'],
      ['', 'Win'],
    ];
    for (const [platformString, platform] of cases) {
      const scripted = await openListed([record('1.0.0')], {}, { platform: platformString });
      const [call] = await scripted.calls();
      const message = `navigator.platform ${JSON.stringify(platformString)}`;
      assert.deepEqual(
        call.args,
        { serverUrl: ofxServerUrl(platform), platform, username: null, password: null },
        message,
      );
      assert.deepEqual(
        (await controls(scripted.page)).status,
        [`Found 1 version(s) for ${platform}`, 'status-message success'],
        message,
      );
    }
  });
});

describe('version list', () => {
  test('a first load that fails keeps the drop-down and the installed value', async () => {
    const error = 'Failed to fetch versions: error sending request for url (https://files.ambrook.com/)';
    const scripted = await open({ answers: { fetch_ofx_versions: [err(error)], fetch_url_text: [NO_UPDATE] } });
    assert.deepEqual(await controls(scripted.page), {
      options: [['', 'Loading versions...']],
      chosen: 0,
      install: 'disabled',
      status: [`Error: ${error}`, 'status-message error'],
      changelog: null,
      installed: ['Checking...', 'installed-value'],
      refresh: REFRESH_IDLE,
    });
    assert.deepEqual(await scripted.commands(), ['fetch_ofx_versions', 'fetch_url_text']);
  });

  test('option texts put "Vornix v" before the version as it came', async () => {
    const versions = [
      record('unknown', '', 'Vornix_Win.zip'),
      record('v2.0.0', '', 'Vornix_v2.0.0_Win.zip'),
      record('<b>3</b>', '', 'x.zip'),
    ];
    const { page } = await openListed(versions);
    assert.deepEqual((await controls(page)).options, [
      ['', 'Select a version...'],
      ['Vornix_Win.zip', 'Vornix vunknown'],
      ['Vornix_v2.0.0_Win.zip', 'Vornix vv2.0.0'],
      ['x.zip', 'Vornix v<b>3</b>'],
    ]);
    assert.equal(await page.locator(`${SELECT} b`).count(), 0);
  });

  test('choosing a version enables Install and shows its changelog as plain text', async () => {
    // [what the case shows, changelog, lines shown or null for a hidden box]
    const cases = [
      ['line feeds', 'Faster grain.\nNew presets.\n\nFixed a crash.', ['Faster grain.', 'New presets.', '', 'Fixed a crash.']],
      ['markup as text', '<b>bold</b> & <img src=x onerror="window.ran=1"> <script>x</script>', ['<b>bold</b> & <img src=x onerror="window.ran=1"> <script>x</script>']],
      ['carriage returns', 'One\r\nTwo\r\n', ['One', 'Two', '']],
      ['space around the text', '  Fixed a crash.  ', ['Fixed a crash.']],
      ['white space only', ' \n\t \r\n ', null],
      ['empty', '', null],
    ];
    const versions = cases.map(([, changelog], i) => record(`1.0.${i}`, changelog));
    const { page } = await openListed(versions);
    for (const [i, [name, , lines]] of cases.entries()) {
      await choose(page, i + 1);
      const shown = await controls(page);
      assert.equal(shown.install, 'enabled', name);
      assert.deepEqual(shown.changelog === null ? null : shown.changelog.split('\n'), lines, name);
      // Nothing of the changelog became an element but the line breaks.
      assert.equal(await page.locator('#changelog-content :not(br)').count(), 0, name);
    }
    assert.equal(await page.evaluate(() => window.ran), undefined);

    await choose(page, 1);
    await screenshot(page, 'behaviour-listed');
    await choose(page, 0);
    const shown = await controls(page);
    assert.equal(shown.install, 'disabled');
    assert.equal(shown.changelog, null);
  });

  test('two records with one file name both show the changelog of the first', async () => {
    const versions = [
      record('1.0.0', 'First record.', 'Vornix_v1.0.0_Win.zip'),
      record('1.0.0', 'Second record.', 'Vornix_v1.0.0_Win.zip'),
    ];
    const { page } = await openListed(versions);
    assert.equal((await controls(page)).options.length, 3);
    for (const index of [1, 2]) {
      await choose(page, index);
      assert.equal((await controls(page)).changelog, 'First record.', `option ${index}`);
    }
  });
});

describe('refresh', () => {
  test('rebuilds the list and leaves Install as it was, which then asks for a version', async () => {
    const scripted = await openListed(VERSIONS, {
      fetch_ofx_versions: [ok(VERSIONS), HOLD],
      get_installed_ofx_version: [ok('1.2.0'), HOLD],
    });
    const { page } = scripted;
    await choose(page, 1);
    await click(page, REFRESH);

    // While the reload runs the old list stays usable.
    let shown = await controls(page);
    assert.deepEqual(shown.refresh, REFRESH_BUSY);
    assert.deepEqual(shown.status, ['Loading versions...', 'status-message loading']);
    assert.equal(shown.options.length, 4);
    await choose(page, 3);
    assert.equal((await controls(page)).changelog, 'First release.');

    const newer = [record('1.3.0', 'Newest.'), ...VERSIONS];
    await scripted.answer('fetch_ofx_versions', ok(newer));
    shown = await controls(page);
    assert.equal(shown.options.length, 5);
    assert.equal(shown.chosen, 0);
    assert.equal(shown.changelog, null);
    assert.equal(shown.install, 'enabled');
    assert.deepEqual(shown.status, ['Found 4 version(s) for Win', 'status-message success']);
    // Refresh stays busy until the installed version has been read again.
    assert.deepEqual(shown.refresh, REFRESH_BUSY);
    await scripted.answer('get_installed_ofx_version', ok('1.3.0'));
    shown = await controls(page);
    assert.deepEqual(shown.refresh, REFRESH_IDLE);
    assert.deepEqual(shown.installed, ['1.3.0', 'installed-value']);

    await click(page, INSTALL);
    shown = await controls(page);
    assert.deepEqual(shown.status, ['Please select a version first', 'status-message error']);
    assert.equal(shown.install, 'enabled');
    assert.deepEqual(await callsOf(scripted, 'install_ofx'), []);
    // The update check ran once, at start.
    assert.equal((await callsOf(scripted, 'fetch_url_text')).length, 1);
  });

  test('a failed reload keeps the old list and disables Install until a version is chosen', async () => {
    const scripted = await openListed(VERSIONS, {
      fetch_ofx_versions: [ok(VERSIONS), err('Failed to fetch versions: HTTP 500')],
    });
    const { page } = scripted;
    await choose(page, 1);
    const before = await controls(page);
    await click(page, REFRESH);

    const shown = await controls(page);
    assert.deepEqual(shown, {
      ...before,
      install: 'disabled',
      status: ['Error: Failed to fetch versions: HTTP 500', 'status-message error'],
    });
    assert.equal((await callsOf(scripted, 'get_installed_ofx_version')).length, 1);

    await choose(page, 3);
    const again = await controls(page);
    assert.equal(again.install, 'enabled');
    assert.equal(again.changelog, 'First release.');
  });

  test('a Refresh during the start-up load: the reply that comes last decides', async () => {
    const scripted = await open({
      answers: { fetch_ofx_versions: [HOLD, HOLD], fetch_url_text: [NO_UPDATE] },
    });
    const { page } = scripted;
    await click(page, REFRESH);
    await scripted.answer('fetch_ofx_versions', ok([record('2.0.0'), record('1.0.0')]));
    await scripted.answer('fetch_ofx_versions', ok([record('3.0.0')]));
    const shown = await controls(page);
    assert.deepEqual(shown.options, [
      ['', 'Select a version...'],
      ['Vornix_v3.0.0_Win.zip', 'Vornix v3.0.0'],
    ]);
    assert.deepEqual(shown.status, ['Found 1 version(s) for Win', 'status-message success']);
  });
});

describe('install', () => {
  test('names the version in progress and reports a failure', async () => {
    // [file name, display in "Downloading and installing {display}..."]
    const cases = [
      ['Vornix_v1.2.0_Win.zip', 'Vornix v1.2.0'],
      ['Vornix_v1.2.3.4_Win.zip', 'Vornix v1.2.3'],
      ['Vornix_v10.20.30_Win.zip', 'Vornix v10.20.30'],
      ['Vornix-v1.2-v2.3.4.zip', 'Vornix v2.3.4'],
      ['Vornix_1.2.0_Win.zip', 'Vornix_1.2.0_Win.zip'],
      ['Vornix_v1.2_Win.zip', 'Vornix_v1.2_Win.zip'],
      ['Vornix_V1.2.0_Win.zip', 'Vornix_V1.2.0_Win.zip'],
    ];
    const scripted = await openListed(cases.map(([filename]) => record('1.0.0', '', filename)), {
      install_ofx: cases.map(() => HOLD),
    });
    const { page } = scripted;
    for (const [i, [filename, display]] of cases.entries()) {
      await choose(page, i + 1);
      await click(page, INSTALL);
      let shown = await controls(page);
      assert.deepEqual(shown.status, [`Downloading and installing ${display}...`, 'status-message loading'], filename);
      assert.equal(shown.install, 'disabled', filename);
      assert.deepEqual(
        (await callsOf(scripted, 'install_ofx')).at(-1).args,
        { serverUrl: ofxServerUrl('Win'), filename, username: null, password: null },
        filename,
      );

      const error = `Failed to download ${filename}: HTTP 404`;
      await scripted.answer('install_ofx', err(error));
      shown = await controls(page);
      assert.deepEqual(shown.status, [`Installation failed: ${error}`, 'status-message error'], filename);
      assert.equal(shown.install, 'enabled', filename);
    }
    // A failed install does not read the installed version again.
    assert.equal((await callsOf(scripted, 'get_installed_ofx_version')).length, 1);
  });

  test('a success shows the returned text and enables Install after the re-read', async () => {
    const done = 'Vornix.ofx.bundle installed to the OFX plug-in folder';
    const scripted = await openListed(VERSIONS, {
      get_installed_ofx_version: [ok(''), HOLD],
      install_ofx: [ok(done)],
    });
    const { page } = scripted;
    assert.deepEqual((await controls(page)).installed, ['Not installed', 'installed-value not-installed']);
    await choose(page, 1);
    await click(page, INSTALL);

    let shown = await controls(page);
    assert.deepEqual(shown.status, [done, 'status-message success']);
    assert.equal(shown.install, 'disabled');
    await scripted.answer('get_installed_ofx_version', ok('1.2.0'));
    shown = await controls(page);
    assert.equal(shown.install, 'enabled');
    assert.deepEqual(shown.installed, ['1.2.0', 'installed-value']);
    assert.deepEqual(await scripted.commands(), [
      'fetch_ofx_versions',
      'fetch_url_text',
      'get_installed_ofx_version',
      'install_ofx',
      'get_installed_ofx_version',
    ]);
  });

  test('one install at a time: Install stays disabled while one runs', async () => {
    const scripted = await openListed(VERSIONS, {
      fetch_ofx_versions: [ok(VERSIONS), ok(VERSIONS), err('Failed to fetch versions: offline')],
      get_installed_ofx_version: [ok('1.2.0'), ok('1.2.0'), ok('1.1.0')],
      install_ofx: [HOLD],
    });
    const { page } = scripted;
    await choose(page, 2);
    await click(page, INSTALL);

    // Choosing, a reload and a failed reload leave it disabled.
    await choose(page, 1);
    assert.equal((await controls(page)).install, 'disabled', 'after choosing a version');
    await choose(page, 0);
    assert.equal((await controls(page)).install, 'disabled', 'after choosing the first option');
    await click(page, REFRESH);
    let shown = await controls(page);
    assert.equal(shown.install, 'disabled', 'after a reload');
    assert.deepEqual(shown.status, ['Found 3 version(s) for Win', 'status-message success']);
    await choose(page, 3);
    await click(page, REFRESH);
    assert.equal((await controls(page)).install, 'disabled', 'after a failed reload');
    await choose(page, 3);
    assert.equal((await controls(page)).install, 'disabled', 'after choosing again');

    // Even a click that reaches the handler starts no second install.
    await page.$eval(INSTALL, (button) => {
      button.disabled = false;
      button.click();
    });
    await idle(page);
    assert.equal((await callsOf(scripted, 'install_ofx')).length, 1);

    await scripted.answer('install_ofx', ok('Installed'));
    shown = await controls(page);
    assert.equal(shown.install, 'enabled');
    assert.deepEqual(shown.installed, ['1.1.0', 'installed-value']);
  });
});

describe('installed version', () => {
  test('shows the text, or "Not installed" in grey', async () => {
    // [answer, shown text, class, colour, console line]
    const cases = [
      [ok('1.2.0'), '1.2.0', 'installed-value', 'rgb(48, 209, 88)'],
      [ok('2.0 (build 7)'), '2.0 (build 7)', 'installed-value', 'rgb(48, 209, 88)'],
      [ok(''), 'Not installed', 'installed-value not-installed', 'rgb(142, 142, 147)'],
      [err('Failed to read Info.plist'), 'Not installed', 'installed-value not-installed', 'rgb(142, 142, 147)',
        'No installed version found: Failed to read Info.plist'],
    ];
    for (const [answer, text, className, colour, line] of cases) {
      const message = JSON.stringify(answer);
      const scripted = await openListed(VERSIONS, { get_installed_ofx_version: [answer] });
      const shown = await scripted.page.$eval('#installed-version', (value) => [
        value.textContent,
        value.className,
        getComputedStyle(value).color,
      ]);
      assert.deepEqual(shown, [text, className, colour], message);
      if (line) assert.ok(scripted.consoleLines.includes(line), `${message}: ${scripted.consoleLines}`);
    }
  });
});

describe('update check', () => {
  test('isNewerVersion compares dotted numbers part by part', async () => {
    // [current, offered, offered is newer]
    const cases = [
      ['1.0.0', '1.0.1', true],
      ['1.0.0', '1.0.0.1', true],
      ['1.0.0', '1.0.1-beta', false],
      ['1.0.0', '1.1rc', false],
      ['1.0.0', '1.1', true],
      ['1.0.0', '2', true],
      ['1.0.0', '10.0.0', true],
      ['1.0.0', '2.0.0-beta', true],
      ['1.0.0', ' 1.0.1 ', true],
      ['1.0.0', '1..1', true],
      ['1.0.0', '1.0', false],
      ['1.0.0', '1.0.0', false],
      ['1.0.0', '1.0.0.0', false],
      ['1.0.0', '1.0.00', false],
      ['1.0.0', '1.0.0.', false],
      ['1.0.0', '0.9.9', false],
      ['1.0.0', 'v2.0.0', false],
      ['1.0.0', '', false],
      ['9.9.9', '10.0.0', true],
      ['10.0.0', '9.9.9', false],
      ['1.0.0-beta', '1.0.0', false],
    ];
    const { page } = await openListed();
    const results = await page.evaluate(async (table) => {
      const { isNewerVersion } = await import('/main.js');
      return table.map(([current, offered]) => isNewerVersion(current, offered));
    }, cases);
    for (const [i, [current, offered, newer]] of cases.entries()) {
      assert.equal(results[i], newer, `isNewerVersion(${JSON.stringify(current)}, ${JSON.stringify(offered)})`);
    }
  });

  test('a newer version shows the banner once; Later removes it for good', async () => {
    const scripted = await openListed(VERSIONS, {
      fetch_url_text: [ok(JSON.stringify({ version: '1.2.0', notes: 'Release notes.' }))],
    });
    const { page } = scripted;
    const banner = await page.evaluate(() => {
      const describe = (element) => ({
        tag: element.tagName.toLowerCase(),
        id: element.id || undefined,
        class: element.className,
        text: element.children.length === 0 ? element.textContent : undefined,
        children: [...element.children].map(describe),
      });
      return describe(document.body.firstElementChild);
    });
    const leaf = (tag, cls, text, id) => ({ tag, id, class: cls, text, children: [] });
    assert.deepEqual(banner, {
      tag: 'div', id: undefined, class: 'update-notification', text: undefined, children: [{
        tag: 'div', id: undefined, class: 'update-content', text: undefined, children: [
          leaf('span', 'update-icon', '⬆'),
          leaf('span', 'update-text', 'Update available: v1.2.0'),
          leaf('button', 'update-btn', 'Download', 'download-update-btn'),
          leaf('button', 'update-dismiss-btn', 'Later', 'dismiss-update-btn'),
        ],
      }],
    });
    for (const line of ['Current: 1.0.0, Latest: 1.2.0', 'Update available: 1.2.0']) {
      assert.ok(scripted.consoleLines.includes(line), line);
    }
    await page.evaluate(() => document.getAnimations().forEach((animation) => animation.finish()));
    await screenshot(page, 'behaviour-banner');

    await click(page, '#dismiss-update-btn');
    assert.equal(await page.locator('.update-notification').count(), 0);
    await click(page, REFRESH);
    assert.equal(await page.locator('.update-notification').count(), 0);
    assert.equal((await callsOf(scripted, 'fetch_url_text')).length, 1);
  });

  test('the offered version shows as text in the banner', async () => {
    const version = '2.0.0<img src=x onerror="ran=1">';
    const { page } = await openListed(VERSIONS, { fetch_url_text: [ok(JSON.stringify({ version }))] });
    assert.equal(await page.textContent('.update-text'), `Update available: v${version}`);
    assert.equal(await page.locator('.update-notification img').count(), 0);
    assert.equal(await page.evaluate(() => window.ran), undefined);
  });

  test('Download opens the address for the platform, every time it is clicked', async () => {
    const all = { download_url_mac: 'https://m.example/', download_url_win: 'https://w.example/', download_url: 'https://u.example/' };
    // [platform string, manifest download keys, address opened]
    const cases = [
      ['Win32', all, 'https://w.example/'],
      ['Win32', { ...all, download_url_win: '' }, 'https://u.example/'],
      ['Win32', { download_url_mac: 'https://m.example/', download_url_win: null, download_url: null }, DOWNLOAD_URL],
      ['Win32', { download_url_win: '', download_url: '' }, DOWNLOAD_URL],
      ['Win32', {}, DOWNLOAD_URL],
      ['MacIntel', all, 'https://m.example/'],
      ['MacIntel', { ...all, download_url_mac: null }, 'https://u.example/'],
      ['MacIntel', { download_url_win: 'https://w.example/' }, DOWNLOAD_URL],
    ];
    for (const [platform, keys, address] of cases) {
      const message = `${platform} ${JSON.stringify(keys)}`;
      const manifest = JSON.stringify({ version: '2.0.0', ...keys });
      const scripted = await openListed(VERSIONS, { fetch_url_text: [ok(manifest)] }, { platform });
      await click(scripted.page, '#download-update-btn');
      await click(scripted.page, '#download-update-btn');
      assert.deepEqual(await callsOf(scripted, 'openUrl'), [
        { command: 'openUrl', args: { url: address } },
        { command: 'openUrl', args: { url: address } },
      ], message);
      assert.deepEqual(await scripted.opened(), [], message);
      assert.equal(await scripted.page.locator('.update-notification').count(), 1, message);
    }
  });

  test('when the opener refuses, web addresses open in a new window without an opener', async () => {
    // [address, opened in a new window]
    const cases = [
      ['https://ambrook.com/downloads/v2', true],
      ['http://ambrook.com/downloads/', true],
      ['javascript:alert(1)', false],
      ['file:///etc/passwd', false],
      ['ftp://files.ambrook.com/', false],
    ];
    for (const [address, opens] of cases) {
      const manifest = JSON.stringify({ version: '2.0.0', download_url: address });
      const scripted = await openListed(VERSIONS, { fetch_url_text: [ok(manifest)] }, { openUrl: 'reject' });
      await click(scripted.page, '#download-update-btn');
      assert.deepEqual(await callsOf(scripted, 'openUrl'), [{ command: 'openUrl', args: { url: address } }], address);
      assert.deepEqual(await scripted.opened(), opens ? [[address, '_blank', 'noopener']] : [], address);
      assert.equal(await scripted.page.locator('.update-notification').count(), 1, address);
    }
  });

  test('a failed check or a manifest that announces nothing shows nothing', async () => {
    const failed = 'Failed to check for updates:';
    // [answer of fetch_url_text, console line it starts]
    const cases = [
      [err('Failed to fetch URL: error sending request for url (https://files.ambrook.com/)'), failed],
      [ok('<html><body>404 Not Found</body></html>'), failed],
      [ok(''), failed],
      [ok('null'), failed],
      [ok('"2.0.0"'), failed],
      [ok('["2.0.0"]'), failed],
      [ok('{"version": 2}'), failed],
      [ok('{"version": null}'), failed],
      [ok('{"notes": "2.0.0"}'), failed],
      [ok('{"version": "1.0.0", "download_url": "https://u.example/"}'), 'No updates available'],
      [ok('{"version": "0.9.9"}'), 'No updates available'],
    ];
    for (const [answer, line] of cases) {
      const message = JSON.stringify(answer);
      const scripted = await openListed(VERSIONS, { fetch_url_text: [answer] });
      assert.equal(await scripted.page.locator('.update-notification').count(), 0, message);
      assert.ok(scripted.consoleLines.some((text) => text.startsWith(line)), `${message}: ${scripted.consoleLines}`);
      assert.deepEqual((await controls(scripted.page)).status, ['Found 3 version(s) for Win', 'status-message success'], message);
    }
  });
});
