// The page's layout and its reading by assistive technology: at every
// phone size the picture fills the width (upright) or the height
// (sideways), the viewer's commands and the page's messages stay on the
// screen, in full screen too, every target is at least 24 x 24 CSS px, and
// axe-core finds no violation.
import path from 'node:path';

import { Drop, LaunchChromium, repository, Serve, WaitForEnd, WaitForKeyWaits } from './browser.mjs';

export const kPhoneSizes = [
  { width: 320, height: 568 }, { width: 360, height: 640 }, { width: 375, height: 667 },
  { width: 390, height: 844 }, { width: 568, height: 320 }, { width: 844, height: 390 },
];
const kCommands = ['Previous', 'Next', 'File grid', 'Document', 'Leave', 'Start again', 'Full screen'];
const kAxe = path.join(repository, 'tests/web/node_modules/axe-core/axe.min.js');

// axe-core's violations on the page as it is now, its experimental rules
// and the 24 px target size too: "rule: target, ..." lines.
export async function AxeViolations(page) {
  await page.addScriptTag({ path: kAxe });
  const violations = await page.evaluate(async () => {
    const experimental = globalThis.axe.getRules(['experimental']).map((rule) => [rule.ruleId, { enabled: true }]);
    const rules = { ...Object.fromEntries(experimental), 'target-size': { enabled: true } };
    return (await globalThis.axe.run(document, { rules })).violations;
  });
  return violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

// Where the picture, the commands and the messages are, and the visible
// targets smaller than 24 x 24.
function Measure(page) {
  return page.evaluate((commandNames) => {
    const Box = (element) => {
      const box = element.getBoundingClientRect();
      return { x: box.x, y: box.y, width: box.width, height: box.height };
    };
    const buttons = Array.from(document.querySelectorAll('#commands button'));
    const commands = commandNames.map((name) => {
      const button = buttons.find((candidate) => candidate.textContent.includes(name));
      return { name, box: button ? Box(button) : null };
    });
    const small = [];
    for (const element of document.querySelectorAll('button, .button, input:not(.button input)')) {
      const box = Box(element);
      if (box.width === 0 && box.height === 0) continue;
      if (box.width < 24 || box.height < 24) small.push(`${element.id || element.textContent.trim()} ${box.width}x${box.height}`);
    }
    return {
      picture: Box(document.getElementById('screen')),
      messages: Box(document.getElementById('messages')),
      note: Box(document.getElementById('drop-note')),
      commands, small,
      fullScreen: document.fullscreenElement ? document.fullscreenElement.id : null,
    };
  }, kCommands);
}

function Inside(box, viewport) {
  return box && box.width > 0 && box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 0.5 &&
    box.y + box.height <= viewport.height + 0.5;
}

// What of the layout at this size falls short, or null.
function LayoutProblem(measured, viewport, where) {
  const upright = viewport.height >= viewport.width;
  const share = upright ? measured.picture.width / viewport.width : measured.picture.height / viewport.height;
  if (share < 0.9) {
    return `${where}: the picture is ${measured.picture.width}x${measured.picture.height}, ` +
      `${Math.round(share * 100)} % of the ${upright ? 'width' : 'height'}`;
  }
  if (!Inside(measured.picture, viewport)) return `${where}: the picture runs off the screen`;
  const off = measured.commands.filter((command) => !Inside(command.box, viewport)).map((command) => command.name);
  if (off.length > 0) return `${where}: off the screen: ${off.join(', ')}`;
  // The messages' region is on the screen with the first line of the note
  // in it; a long note scrolls there.
  const { messages, note } = measured;
  if (note.height > 0 && (!Inside(messages, viewport) || note.y < messages.y || note.y + 14 > messages.y + messages.height)) {
    return `${where}: the message is not in view (${JSON.stringify(note)} in ${JSON.stringify(messages)})`;
  }
  if (measured.small.length > 0) return `${where}: targets under 24 x 24: ${measured.small.join(', ')}`;
  return null;
}

// One phone size: the layout, then in full screen (entered by a tap on its
// command), where Tab stays on what shows and the commands work, then a
// long message in full screen and out of it; the screenshots of both are
// kept in shots.
export async function PhoneLayout(pageFolder, viewport, shots) {
  const touch = await LaunchChromium({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  const server = await Serve(pageFolder);
  try {
    const page = await touch.context.newPage();
    await page.goto(server.url);
    await WaitForKeyWaits(page, 1, 1);
    const name = `${viewport.width}x${viewport.height}`;
    let problem = LayoutProblem(await Measure(page), viewport, name);
    if (problem) return problem;
    await page.getByRole('button', { name: 'Full screen', exact: true }).tap();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    const full = await Measure(page);
    if (full.fullScreen !== 'app') return `${name}: full screen shows ${full.fullScreen}`;
    problem = LayoutProblem(full, viewport, `${name} in full screen`);
    if (problem) return problem;
    // By keyboard in full screen every Tab lands on something shown that
    // draws its focus.
    await page.locator('#screen').focus();
    for (let i = 0; i < 12; ++i) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const element = document.activeElement;
        const box = element.getBoundingClientRect();
        const ringOf = element.id === 'screen' ? document.getElementById('screen-box') : element.closest('.button') || element;
        return {
          tag: element.tagName, id: element.id, text: element.textContent.trim().slice(0, 20), shown: box.width > 0,
          ring: getComputedStyle(ringOf).outlineStyle,
        };
      });
      const label = `${focused.tag} ${focused.id || focused.text}`;
      if (focused.tag === 'BODY' || !focused.shown) return `${name} in full screen: Tab ${i + 1} went to ${label}, which is not shown`;
      if (focused.ring === 'none') return `${name} in full screen: ${label} has the focus and shows no ring`;
    }
    // The commands work in full screen.
    await page.getByRole('button', { name: 'File grid', exact: true }).tap();
    const state = await WaitForKeyWaits(page, 1, 2);
    if (!/file select mode/.test(state.text)) return `${name} in full screen: File grid shows "${state.nameLine}"`;
    // A long message, from a dropped file that does not show, in view in
    // full screen and out of it.
    await Drop(page, [{ name: 'a-file-with-a-long-name-that-is-no-picture.txt', bytes: Buffer.from('text\n') }]);
    await WaitForEnd(page, 2);
    await page.screenshot({ path: path.join(shots, `${name}-full-screen.png`) });
    problem = LayoutProblem(await Measure(page), viewport, `${name} in full screen`);
    if (problem) return problem;
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.screenshot({ path: path.join(shots, `${name}.png`) });
    problem = LayoutProblem(await Measure(page), viewport, name);
    if (problem) return problem;
    const violations = await AxeViolations(page);
    if (violations.length > 0) return `${name}: axe: ${violations.join('; ')}`;
    return null;
  } finally {
    server.close();
    await touch.close();
  }
}
