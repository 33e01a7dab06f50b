// The shell probe: the program's shell and services with a script run in its page (see
// tests/program/probe/probe.cpp), started on a rig's desktop.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from 'vitest';
import type { Home, Program } from '../../../tools/desktop/program.mjs';
import { ROOT, type Rig } from './rig';

const PROBE = join(ROOT, 'build/yarelo-shell-probe');

/**
 * Starts the probe in `home` with `script` (the body of an async function) and the picked
 * `paths`; with `openAnswers`, the open dialog answers that path without picking it.
 */
export function startProbe(
  rig: Rig,
  script: string,
  paths: string[] = [],
  { home = rig.home(), openAnswers = '' }: { home?: Home; openAnswers?: string } = {},
) {
  const file = join(home.root, 'probe.js');
  writeFileSync(file, script);
  const options = openAnswers ? ['--open-answers', openAnswers] : [];
  return rig.start(PROBE, home, { args: [...options, file, ...paths] });
}

/** What the script gave; fails the test when it threw. */
export async function probeResult(program: Program, timeout?: number) {
  const { match } = await program.waitForLine(/^PROBE-(RESULT|ERROR) (.*)$/, { timeout });
  expect(match[1], match[2]).toBe('RESULT');
  return JSON.parse(match[2]);
}
