// The page in headless Chromium, served by ambrook-asset-server with its real headers.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { outputFolder, useServerAndBrowser } from './harness.mjs';
import { addScriptedShell } from './scripted_shell.mjs';

const shared = useServerAndBrowser();


// A fresh page at 800 x 1000 that records policy violations from its first script on. Its
// script API answers no command, so the page stays as its script leaves it at start.
async function openPage() {
  const page = await shared.browser.context.newPage();
  await addScriptedShell(page);
  await page.addInitScript(() => {
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.policyViolations.push({ directive: event.effectiveDirective, blocked: event.blockedURI }),
    );
  });
  const response = await page.goto(`${shared.server.origin}/`, { waitUntil: 'load' });
  return { page, response };
}

// Ends running transitions and animations so that computed styles show the resting look.
async function settle(page) {
  await page.evaluate(() => document.getAnimations().forEach((animation) => animation.finish()));
}

function style(page, selector, properties) {
  return page.$eval(
    selector,
    (element, names) => Object.fromEntries(names.map((name) => [name, getComputedStyle(element)[name]])),
    properties,
  );
}

const screenshot = (page, name, options = {}) =>
  page.screenshot({ path: join(outputFolder, `${name}.png`), ...options });

describe('asset server', () => {
  const files = [
    ['/index.html', 'text/html'],
    ['/main.js', 'text/javascript'],
    ['/styles.css', 'text/css'],
    ['/assets/ambrook-banner-final.png', 'image/png'],
    ['/assets/app-icon.png', 'image/png'],
    ['/assets/ambrook-mark.svg', 'image/svg+xml'],
    ['/assets/film-frame.svg', 'image/svg+xml'],
  ];

  test('serves every page file with its type and headers', async () => {
    for (const [key, type] of files) {
      const response = await fetch(shared.server.origin + key);
      assert.equal(response.status, 200, key);
      assert.equal(response.headers.get('content-type'), type, key);
      assert.equal(response.headers.get('access-control-allow-origin'), shared.server.origin, key);
      assert.equal(response.headers.has('content-security-policy'), key === '/index.html', key);
    }
  });

  test('the policy of the page names the digest of the served script', async () => {
    const script = Buffer.from(await (await fetch(`${shared.server.origin}/main.js`)).arrayBuffer());
    const digest = createHash('sha256').update(script).digest('base64');
    const page = await fetch(`${shared.server.origin}/index.html`);
    assert.equal(
      page.headers.get('content-security-policy'),
      "default-src 'self'; connect-src http://localhost:* http://* https://*; " +
        `script-src 'self' 'unsafe-inline' 'sha256-${digest}'; style-src 'self' 'unsafe-inline'`,
    );
  });
});

describe('page', () => {
  test('renders the layout at 800 x 1000', async () => {
    const { page } = await openPage();
    await settle(page);
    await screenshot(page, 'page');

    assert.equal(await page.title(), 'Ambrook Plugins');
    assert.equal(await page.$eval('html', (html) => html.lang), 'en');

    // The element tree: ids, classes and texts.
    const tree = await page.evaluate(() => {
      const describe = (element) => ({
        tag: element.tagName.toLowerCase(),
        id: element.id || undefined,
        class: element.className || undefined,
        text: element.children.length === 0 ? element.textContent.trim() || undefined : undefined,
        children: [...element.children].map(describe),
      });
      return [...document.body.children].map(describe);
    });
    const leaf = (tag, cls, text, id) => ({ tag, id, class: cls, text, children: [] });
    assert.deepEqual(tree, [
      {
        tag: 'main', id: undefined, class: 'container', text: undefined, children: [
          leaf('img', 'header-banner'),
          {
            tag: 'div', id: undefined, class: 'installer-section', text: undefined, children: [
              leaf('img', 'app-icon'),
              leaf('h2', 'installer-title', 'Vornix - Film Texture Plugin'),
              {
                tag: 'div', id: undefined, class: 'sub-section installed-version-section', text: undefined,
                children: [{
                  tag: 'div', id: undefined, class: 'installed-version-info', text: undefined, children: [
                    leaf('span', 'installed-label', 'Installed Version:'),
                    leaf('span', 'installed-value', 'Checking...', 'installed-version'),
                  ],
                }],
              },
              {
                tag: 'div', id: 'version-section', class: 'sub-section', text: undefined, children: [
                  {
                    tag: 'select', id: 'quellin-select', class: 'version-dropdown', text: undefined,
                    children: [leaf('option', undefined, 'Loading versions...')],
                  },
                  leaf('button', 'install-button', 'Install', 'quellin-install-btn'),
                  leaf('div', 'status-message loading', 'Loading versions...', 'quellin-status'),
                  {
                    tag: 'div', id: 'changelog-section', class: 'changelog-section', text: undefined, children: [
                      leaf('div', 'changelog-header', "What's New"),
                      leaf('div', 'changelog-content', undefined, 'changelog-content'),
                    ],
                  },
                ],
              },
            ],
          },
          {
            tag: 'button', id: 'refresh-btn', class: 'refresh-button', text: undefined,
            children: [leaf('span', 'refresh-icon', '↻')],
          },
        ],
      },
    ]);
    assert.equal(await page.$eval('#refresh-btn', (b) => b.textContent.replace(/\s+/g, ' ').trim()), '↻ Refresh');
    assert.equal(await page.$eval('#refresh-btn', (b) => b.title), 'Reload versions from server');
    assert.equal(await page.$eval('#quellin-install-btn', (b) => b.disabled), true);
    assert.equal(await page.$eval('#quellin-select', (s) => s.value), '');

    // Both images loaded, at their shown sizes.
    const images = await page.$$eval('img', (all) =>
      all.map((img) => ({ src: new URL(img.src).pathname, alt: img.alt, natural: [img.naturalWidth, img.naturalHeight],
        shown: [img.getBoundingClientRect().width, img.getBoundingClientRect().height] })),
    );
    assert.deepEqual(images, [
      { src: '/assets/ambrook-banner-final.png', alt: 'Ambrook', natural: [1000, 100], shown: [640, 64] },
      { src: '/assets/app-icon.png', alt: 'Ambrook', natural: [1024, 1024], shown: [96, 96] },
    ]);

    // One centred column: banner 640, card 600, Refresh its content's width.
    const boxes = await page.evaluate(() =>
      Object.fromEntries(['.header-banner', '.installer-section', '.refresh-button', '.app-icon', '.status-message']
        .map((selector) => {
          const box = document.querySelector(selector).getBoundingClientRect();
          return [selector, { left: box.left, width: box.width, centre: box.left + box.width / 2, top: box.top }];
        })),
    );
    assert.equal(boxes['.header-banner'].top, 30);
    assert.equal(boxes['.installer-section'].width, 600);
    for (const box of Object.values(boxes)) assert.equal(box.centre, 400);
    assert.ok(boxes['.refresh-button'].width < 200);

    // The page fits the window, also with the changelog box at its full height.
    await page.$eval('#changelog-section', (section) => {
      section.style.display = 'block';
      document.querySelector('#changelog-content').textContent = 'A long changelog line. '.repeat(200);
    });
    const fit = await page.evaluate(() => ({
      scroll: document.scrollingElement.scrollHeight,
      box: document.querySelector('#changelog-content').clientHeight,
      text: document.querySelector('#changelog-content').scrollHeight,
    }));
    assert.ok(fit.scroll <= 1000, `page is ${fit.scroll} high`);
    assert.equal(fit.box, 150);
    assert.ok(fit.text > 150);
    await screenshot(page, 'page-changelog');

    assert.deepEqual(await style(page, 'html', ['fontSize', 'color', 'backgroundImage']), {
      fontSize: '15px',
      color: 'rgb(245, 245, 247)',
      backgroundImage: 'linear-gradient(rgb(0, 0, 0) 0%, rgb(28, 28, 30) 100%)',
    });
    assert.deepEqual(await style(page, '.installer-title', ['fontSize', 'fontWeight', 'textAlign']), {
      fontSize: '24px', fontWeight: '600', textAlign: 'center',
    });
    assert.deepEqual(await style(page, '#installed-version', ['color']), { color: 'rgb(48, 209, 88)' });
    await page.close();
  });

  test('the policy admits /main.js and blocks an inline script', async () => {
    const { page, response } = await openPage();
    const digest = createHash('sha256')
      .update(Buffer.from(await (await fetch(`${shared.server.origin}/main.js`)).arrayBuffer()))
      .digest('base64');
    assert.match(response.headers()['content-security-policy'], new RegExp(`'sha256-${digest.replace(/[+/]/g, '\\$&')}'`));

    const loaded = await page.evaluate(() =>
      performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname),
    );
    assert.ok(loaded.includes('/main.js'), `loaded: ${loaded}`);

    const inline = await page.evaluate(async () => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineScriptRan = true;';
      document.head.append(script);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { ran: window.inlineScriptRan === true, violations: window.policyViolations };
    });
    assert.equal(inline.ran, false);
    assert.deepEqual(inline.violations, [{ directive: 'script-src-elem', blocked: 'inline' }]);

    // Inline style settings stay allowed: the changelog box is hidden by its own style attribute.
    assert.equal((await style(page, '#changelog-section', ['display'])).display, 'none');
    await page.close();
  });

  test('each status-line state has its look', async () => {
    const { page } = await openPage();
    const states = [
      { cls: '', text: '', background: 'rgba(0, 0, 0, 0)', color: 'rgb(245, 245, 247)', border: '0px none' },
      { cls: 'loading', text: 'Loading versions...', background: 'rgba(10, 132, 255, 0.15)',
        color: 'rgb(100, 210, 255)', border: '1px solid rgba(10, 132, 255, 0.3)' },
      { cls: 'success', text: 'Found 3 version(s) for Win', background: 'rgba(48, 209, 88, 0.15)',
        color: 'rgb(48, 209, 88)', border: '1px solid rgba(48, 209, 88, 0.3)' },
      { cls: 'error', text: 'Error: Failed to fetch versions: error sending request for url (https://files.invalid/OFX/Vornix/OFX-versions.json)',
        background: 'rgba(255, 69, 58, 0.15)', color: 'rgb(255, 69, 58)', border: '1px solid rgba(255, 69, 58, 0.3)' },
    ];
    let emptyHeight;
    for (const state of states) {
      await page.$eval('#quellin-status', (status, { cls, text }) => {
        status.className = `status-message ${cls}`.trim();
        status.textContent = text;
      }, state);
      await settle(page);
      const look = await page.$eval('#quellin-status', (status) => {
        const css = getComputedStyle(status);
        return {
          background: css.backgroundColor,
          color: css.color,
          border: `${css.borderTopWidth} ${css.borderTopStyle}${css.borderTopStyle === 'none' ? '' : ` ${css.borderTopColor}`}`,
          align: css.textAlign,
          height: status.getBoundingClientRect().height,
          width: status.getBoundingClientRect().width,
          lines: Math.round((status.clientHeight - 16) / parseFloat(css.lineHeight)),
        };
      });
      assert.equal(look.background, state.background, state.cls);
      assert.equal(look.color, state.color, state.cls);
      assert.equal(look.border, state.border, state.cls);
      assert.equal(look.align, 'center');
      if (state.cls === '') {
        emptyHeight = look.height;
        assert.ok(look.height >= 20, 'the empty line keeps its height');
      }
      if (state.cls === 'error') assert.ok(look.height > emptyHeight + 10, 'a long text wraps and the line grows');
      await page.locator('#version-section').screenshot({ path: join(outputFolder, `status-${state.cls || 'empty'}.png`) });
    }
    await page.close();
  });

  test('controls show their states', async () => {
    const { page } = await openPage();
    const install = '#quellin-install-btn';
    const refresh = '#refresh-btn';

    // Disabled Install: dark grey, and hovering it changes nothing.
    const disabled = await style(page, install, ['backgroundColor', 'color', 'cursor', 'transform', 'boxShadow']);
    assert.deepEqual(disabled, {
      backgroundColor: 'rgb(58, 58, 60)', color: 'rgb(142, 142, 147)', cursor: 'not-allowed', transform: 'none', boxShadow: 'none',
    });
    await page.hover(install, { force: true });
    await settle(page);
    assert.deepEqual(await style(page, install, Object.keys(disabled)), disabled);

    // Enabled Install is blue, darker and raised while hovered.
    await page.$eval(install, (button) => { button.disabled = false; });
    await page.mouse.move(0, 0);
    await settle(page);
    assert.equal((await style(page, install, ['backgroundColor'])).backgroundColor, 'rgb(10, 132, 255)');
    await page.hover(install);
    await settle(page);
    assert.deepEqual(await style(page, install, ['backgroundColor', 'transform']), {
      backgroundColor: 'rgb(0, 81, 213)', transform: 'matrix(1, 0, 0, 1, 0, -1)',
    });

    // Not installed: grey value.
    await page.$eval('#installed-version', (value) => {
      value.textContent = 'Not installed';
      value.classList.add('not-installed');
    });
    assert.equal((await style(page, '#installed-version', ['color'])).color, 'rgb(142, 142, 147)');

    // Refresh while a reload runs: disabled at 60%, the icon turning once a second; hovered it
    // shows the border colour of every button.
    await page.$eval(refresh, (button) => {
      button.disabled = true;
      button.innerHTML = '<span class="refresh-icon spinning">↻</span> Refreshing...';
    });
    await page.hover(refresh, { force: true });
    await page.evaluate(() => document.getAnimations().forEach((a) => { if (a.transitionProperty) a.finish(); }));
    assert.deepEqual(await style(page, refresh, ['opacity', 'cursor', 'borderTopColor']), {
      opacity: '0.6', cursor: 'not-allowed', borderTopColor: 'rgb(57, 108, 216)',
    });
    assert.deepEqual(await style(page, '.refresh-icon', ['animationName', 'animationDuration', 'animationIterationCount', 'animationTimingFunction']), {
      animationName: 'spin', animationDuration: '1s', animationIterationCount: 'infinite', animationTimingFunction: 'linear',
    });
    await page.mouse.move(0, 0);
    await screenshot(page, 'controls');
    await page.close();
  });

  test('the update banner is pinned over the top of the page', async () => {
    const { page } = await openPage();
    await page.evaluate(() => {
      const banner = document.createElement('div');
      banner.className = 'update-notification';
      banner.innerHTML =
        '<div class="update-content"><span class="update-icon">⬆</span>' +
        '<span class="update-text">Update available: v1.2.0</span>' +
        '<button id="download-update-btn" class="update-btn">Download</button>' +
        '<button id="dismiss-update-btn" class="update-dismiss-btn">Later</button></div>';
      document.body.insertBefore(banner, document.body.firstChild);
    });
    assert.equal((await style(page, '.update-notification', ['animationName'])).animationName, 'slideDown');
    await settle(page);
    await screenshot(page, 'update-banner');

    const banner = await page.evaluate(() => {
      const element = document.querySelector('.update-notification');
      const box = element.getBoundingClientRect();
      const css = getComputedStyle(element);
      const banner = document.querySelector('.header-banner').getBoundingClientRect();
      return {
        box: [box.left, box.top, box.width],
        position: css.position,
        zIndex: css.zIndex,
        row: document.querySelector('.update-content').getBoundingClientRect().width,
        covers: element.contains(document.elementFromPoint(400, banner.top + 5)),
        bannerTop: banner.top,
      };
    });
    assert.deepEqual(banner.box, [0, 0, 800]);
    assert.equal(banner.position, 'fixed');
    assert.equal(banner.zIndex, '9999');
    assert.ok(banner.row <= 800);
    assert.equal(banner.covers, true, 'the banner covers the top of the page');
    assert.equal(banner.bannerTop, 30, 'the banner takes no room in the flow');

    assert.deepEqual(await style(page, '#download-update-btn', ['backgroundColor', 'color', 'fontWeight']), {
      backgroundColor: 'rgb(255, 255, 255)', color: 'rgb(10, 132, 255)', fontWeight: '600',
    });
    await page.hover('#download-update-btn');
    await settle(page);
    assert.deepEqual(await style(page, '#download-update-btn', ['backgroundColor', 'transform']), {
      backgroundColor: 'rgb(240, 240, 240)', transform: 'matrix(1, 0, 0, 1, 0, -1)',
    });
    await page.close();
  });
});
