// The installer page: lists the plug-in versions that the file server offers, installs the
// chosen one, shows the installed version, and says once at start when a newer version of the
// program itself is offered. All native work goes through the shell's command bridge.

const shell = window.__APP_SHELL__;
const { invoke } = shell;

const FILE_SERVER_BASE = 'https://files.ambrook.com';
const WEBSITE_BASE = 'https://ambrook.com';
const UPDATE_CHECK_URL = `${FILE_SERVER_BASE}/Plugin%20Derurar/version.json`;
const DOWNLOAD_URL = `${WEBSITE_BASE}/downloads/`;
const CURRENT_VERSION = '1.0.0';
const OFX_SERVER_BASE = `${FILE_SERVER_BASE}/OFX/Vornix/`;
const SERVER_USERNAME = null;
const SERVER_PASSWORD = null;
const PLATFORM = navigator.platform.toLowerCase().includes('mac') ? 'Mac' : 'Win';
const OFX_SERVER_URL = `${OFX_SERVER_BASE}${PLATFORM}/`;

// The records of the last successful list load, in the order received.
let versionData = [];
// True from the start of an install until it has ended; Install stays disabled meanwhile.
let installRunning = false;

let quellinSelectEl;
let quellinInstallBtnEl;
let quellinStatusMsgEl;
let changelogSectionEl;
let changelogContentEl;
let refreshBtnEl;

// A user name or password as the commands take it: null when unset or empty.
function credential(value) {
  return value === null || value === '' ? null : value;
}

function serverCredentials() {
  return { username: credential(SERVER_USERNAME), password: credential(SERVER_PASSWORD) };
}

// Every write of the status line sets its text and its state together.
function setStatus(text, state) {
  quellinStatusMsgEl.textContent = text;
  quellinStatusMsgEl.className = `status-message ${state}`;
}

function hideChangelog() {
  changelogSectionEl.style.display = 'none';
}

function optionOf(value, text) {
  const option = document.createElement('option');
  option.value = value;
  option.textContent = text;
  return option;
}

async function loadQuellinVersions() {
  setStatus('Loading versions...', 'loading');
  let versions;
  try {
    versions = await invoke('fetch_ofx_versions', {
      serverUrl: OFX_SERVER_URL,
      platform: PLATFORM,
      ...serverCredentials(),
    });
  } catch (error) {
    setStatus(`Error: ${error}`, 'error');
    quellinInstallBtnEl.disabled = true;
    return;
  }
  versionData = versions;
  quellinSelectEl.replaceChildren(
    optionOf('', 'Select a version...'),
    ...versions.map((record) => optionOf(record.filename, `Vornix v${record.version}`)),
  );
  quellinSelectEl.selectedIndex = 0;
  setStatus(`Found ${versions.length} version(s) for ${PLATFORM}`, 'success');
  hideChangelog();
  await checkInstalledVersion();
}

async function checkInstalledVersion() {
  let version = '';
  try {
    version = await invoke('get_installed_ofx_version');
  } catch (error) {
    console.log('No installed version found:', error);
  }
  const installedEl = document.getElementById('installed-version');
  if (version) {
    installedEl.textContent = version;
    installedEl.classList.remove('not-installed');
  } else {
    installedEl.textContent = 'Not installed';
    installedEl.classList.add('not-installed');
  }
}

function onVersionChosen() {
  const value = quellinSelectEl.value;
  quellinInstallBtnEl.disabled = installRunning || value === '';
  if (value === '') {
    hideChangelog();
  } else {
    displayChangelog(value);
  }
}

// Shows the changelog of the first record with that file name, as plain text with its line
// breaks; hides the box when there is none.
function displayChangelog(filename) {
  const record = versionData.find((entry) => entry.filename === filename);
  if (!record || record.changelog.trim() === '') {
    hideChangelog();
    return;
  }
  const lines = record.changelog.split('\n');
  const nodes = lines.flatMap((line, i) =>
    i === 0 ? [document.createTextNode(line)] : [document.createElement('br'), document.createTextNode(line)],
  );
  changelogContentEl.replaceChildren(...nodes);
  changelogSectionEl.style.display = 'block';
}

// "Vornix v1.2.0" for a file name that holds v1.2.0; the whole name otherwise.
function installDisplayName(filename) {
  const match = filename.match(/v[0-9]+\.[0-9]+\.[0-9]+/);
  return match ? `Vornix ${match[0]}` : filename;
}

// The native install works in one fixed temporary folder, so a second install never starts while
// one runs.
async function installQuellin() {
  if (installRunning) return;
  const value = quellinSelectEl.value;
  if (!value) {
    setStatus('Please select a version first', 'error');
    return;
  }
  installRunning = true;
  quellinInstallBtnEl.disabled = true;
  setStatus(`Downloading and installing ${installDisplayName(value)}...`, 'loading');
  try {
    const message = await invoke('install_ofx', {
      serverUrl: OFX_SERVER_URL,
      filename: value,
      ...serverCredentials(),
    });
    setStatus(message, 'success');
    await checkInstalledVersion();
  } catch (error) {
    setStatus(`Installation failed: ${error}`, 'error');
  } finally {
    installRunning = false;
    quellinInstallBtnEl.disabled = false;
  }
}

async function refreshVersions() {
  refreshBtnEl.disabled = true;
  const savedContent = [...refreshBtnEl.childNodes];
  const spinner = document.createElement('span');
  spinner.className = 'refresh-icon spinning';
  spinner.textContent = '↻';
  refreshBtnEl.replaceChildren(spinner, document.createTextNode(' Refreshing...'));
  try {
    await loadQuellinVersions();
  } finally {
    refreshBtnEl.replaceChildren(...savedContent);
    refreshBtnEl.disabled = false;
  }
}

// True when newVersion is newer than currentVersion; parts compare as numbers, and a part that
// is not a number counts as 0.
function isNewerVersion(currentVersion, newVersion) {
  const partsOf = (version) =>
    String(version)
      .split('.')
      .map((part) => {
        const number = Number(part);
        return Number.isNaN(number) ? 0 : number;
      });
  const current = partsOf(currentVersion);
  const latest = partsOf(newVersion);
  for (let i = 0; i < Math.max(current.length, latest.length); i++) {
    const c = current[i] ?? 0;
    const l = latest[i] ?? 0;
    if (l > c) return true;
    if (l < c) return false;
  }
  return false;
}

function downloadUrlOf(manifest) {
  const keys =
    PLATFORM === 'Mac' ? ['download_url_mac', 'download_url'] : ['download_url_win', 'download_url'];
  for (const key of keys) {
    const url = manifest[key];
    if (typeof url === 'string' && url !== '') return url;
  }
  return DOWNLOAD_URL;
}

async function checkForUpdates() {
  console.log('Checking for updates...');
  try {
    const text = await invoke('fetch_url_text', { url: UPDATE_CHECK_URL });
    const manifest = JSON.parse(text);
    if (manifest === null || typeof manifest !== 'object' || Array.isArray(manifest)) {
      throw new Error('the update manifest is not a JSON object');
    }
    const latest = manifest.version;
    if (typeof latest !== 'string') throw new Error('the update manifest has no version text');
    console.log(`Current: ${CURRENT_VERSION}, Latest: ${latest}`);
    if (isNewerVersion(CURRENT_VERSION, latest)) {
      console.log(`Update available: ${latest}`);
      showUpdateNotification(latest, manifest.notes ?? '', downloadUrlOf(manifest));
    } else {
      console.log('No updates available');
    }
  } catch (error) {
    console.log('Failed to check for updates:', error);
  }
}

function elementOf(kind, className, text) {
  const element = document.createElement(kind);
  element.className = className;
  element.textContent = text;
  return element;
}

// Opens the address in the default browser; when the opener refuses it, in a new window of the
// web view, for web addresses only, and without a handle on this window for the page it shows.
async function openDownload(url) {
  try {
    await shell.openUrl(url);
  } catch (error) {
    console.log('Failed to open the download page:', error);
    if (/^https?:\/\//i.test(url)) window.open(url, '_blank', 'noopener');
  }
}

function showUpdateNotification(version, notes, downloadUrl) {
  const banner = elementOf('div', 'update-notification', '');
  const row = elementOf('div', 'update-content', '');
  const download = elementOf('button', 'update-btn', 'Download');
  download.id = 'download-update-btn';
  const later = elementOf('button', 'update-dismiss-btn', 'Later');
  later.id = 'dismiss-update-btn';
  row.append(
    elementOf('span', 'update-icon', '⬆'),
    elementOf('span', 'update-text', `Update available: v${version}`),
    download,
    later,
  );
  banner.append(row);
  download.addEventListener('click', () => openDownload(downloadUrl));
  later.addEventListener('click', () => banner.remove());
  document.body.insertBefore(banner, document.body.firstChild);
}

document.addEventListener('DOMContentLoaded', () => {
  quellinSelectEl = document.getElementById('quellin-select');
  quellinInstallBtnEl = document.getElementById('quellin-install-btn');
  quellinStatusMsgEl = document.getElementById('quellin-status');
  changelogSectionEl = document.getElementById('changelog-section');
  changelogContentEl = document.getElementById('changelog-content');
  refreshBtnEl = document.getElementById('refresh-btn');

  quellinSelectEl.addEventListener('change', onVersionChosen);
  refreshBtnEl.addEventListener('click', refreshVersions);
  loadQuellinVersions();
  quellinInstallBtnEl.addEventListener('click', installQuellin);
  checkForUpdates();
});

// The version comparison is pure; the page tests call it through a module import.
export { isNewerVersion };
