import { StrictMode } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Player, type PlayerProps } from './Player';
import { FROZEN_START, scriptMediaState } from './scriptedMedia';
import { STALL_LIMIT_MS, STALL_SEEKS, START_SEEK_LIMIT_MS } from './stallWatch';

// jsdom has no media source, so hls.js cannot run here: a minimal stand-in records what the
// player asks of it and lets the test raise its events. The browser tests use the real library.
const fake = vi.hoisted(() => {
  type Handler = (event: string, data?: unknown) => void;
  class FakeHls {
    static supported = true;
    static instances: FakeHls[] = [];
    static isSupported = () => FakeHls.supported;
    static Events = {
      MANIFEST_PARSED: 'hlsManifestParsed',
      LEVEL_LOADED: 'hlsLevelLoaded',
      ERROR: 'hlsError',
    };
    static ErrorTypes = { NETWORK_ERROR: 'networkError', MEDIA_ERROR: 'mediaError' };
    // The library's own names, taken from it when the module is mocked.
    static ErrorDetails: Record<string, string> = {};
    readonly constructorArgs: unknown[];
    readonly calls: string[] = [];
    source: string | null = null;
    media: HTMLMediaElement | null = null;
    destroyed = false;
    private handlers = new Map<string, Handler[]>();
    constructor(...args: unknown[]) {
      this.constructorArgs = args;
      FakeHls.instances.push(this);
    }
    loadSource(url: string) {
      this.calls.push('loadSource');
      this.source = url;
    }
    attachMedia(media: HTMLMediaElement) {
      this.calls.push('attachMedia');
      this.media = media;
    }
    on(event: string, handler: Handler) {
      this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    }
    emit(event: string, data?: unknown) {
      for (const handler of this.handlers.get(event) ?? []) handler(event, data);
    }
    startLoad() {
      this.calls.push('startLoad');
    }
    recoverMediaError() {
      this.calls.push('recoverMediaError');
    }
    destroy() {
      this.calls.push('destroy');
      this.destroyed = true;
      this.handlers.clear();
    }
  }
  return { FakeHls };
});

vi.mock('hls.js', async (importOriginal) => {
  const actual = await importOriginal<typeof import('hls.js')>();
  fake.FakeHls.ErrorDetails = { ...actual.default.ErrorDetails };
  return { default: fake.FakeHls };
});

const { FakeHls } = fake;
const LIVE_URL = 'http://127.0.0.1:8080/live/demo/secret/101.m3u8';
const FILM_URL = 'http://127.0.0.1:8080/movie/demo/secret/201.mp4';
const VIDEO_ERROR_TEXT = 'Erro de Vídeo: Verifique sua conexão ou compatibilidade de codec do servidor.';

type Spy = ReturnType<typeof vi.fn>;

function renderPlayer(props: Partial<PlayerProps> = {}) {
  const all: PlayerProps = {
    streamUrl: LIVE_URL,
    title: 'Canal Um',
    type: 'hls',
    initialPosition: 0,
    onProgress: vi.fn(),
    onClose: vi.fn(),
    ...props,
  };
  const view = render(<Player {...all} />);
  const video = view.container.querySelector('video') as HTMLVideoElement;
  return { ...view, video, props: all };
}

function setDuration(video: HTMLVideoElement, duration: number) {
  Object.defineProperty(video, 'duration', { configurable: true, get: () => duration });
}

function lastHls() {
  const instance = FakeHls.instances.at(-1);
  if (!instance) throw new Error('no HLS instance was made');
  return instance;
}

function hlsError(type: string, details: string, fatal: boolean, url: string) {
  // The record also carries addresses with the credentials, which must never be logged.
  return {
    type,
    details,
    fatal,
    url,
    frag: { url: url.replace(/\.m3u8$/, '_3.ts') },
    networkDetails: { responseURL: url },
    error: new Error(`failed ${url}`),
  };
}

function emitErrors(errors: [string, string, boolean][]) {
  act(() => {
    const instance = lastHls();
    for (const [type, details, fatal] of errors) {
      instance.emit('hlsError', hlsError(type, details, fatal, instance.source ?? ''));
    }
  });
}

const fatalNetwork: [string, string, boolean] = ['networkError', 'fragLoadError', true];

let playSpy: Spy;
let logSpy: Spy;
let errorSpy: Spy;

beforeEach(() => {
  FakeHls.instances = [];
  FakeHls.supported = true;
  playSpy = vi
    .spyOn(window.HTMLMediaElement.prototype, 'play')
    .mockResolvedValue(undefined) as unknown as Spy;
  logSpy = vi.spyOn(console, 'log').mockImplementation(() => {}) as unknown as Spy;
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {}) as unknown as Spy;
});

afterEach(() => {
  vi.useRealTimers();
});

function allConsoleText() {
  return [...logSpy.mock.calls, ...errorSpy.mock.calls]
    .flat()
    .map((arg) => {
      if (arg instanceof Error) return `${arg.message} ${arg.stack}`;
      try {
        return JSON.stringify(arg) ?? String(arg);
      } catch {
        return String(arg);
      }
    })
    .join('\n');
}

describe('path choice', () => {
  it.each([
    ['hls', LIVE_URL, 'hls'],
    ['live', 'http://127.0.0.1:8080/movie/demo/secret/201.mp4', 'hls'],
    ['vod', 'http://127.0.0.1:8080/movie/demo/secret/201.M3U8', 'hls'],
    ['vod', 'http://127.0.0.1:8080/movie/demo/secret/201.mp4?variant=.m3u8', 'hls'],
    ['vod', 'http://127.0.0.1:8080/movie/demo/secret/201.mkv', 'direct'],
    ['vod', FILM_URL, 'direct'],
    [undefined, FILM_URL, 'direct'],
  ])('type %s with %s takes the %s path', (type, streamUrl, path) => {
    const { video } = renderPlayer({ type, streamUrl });
    if (path === 'hls') {
      expect(FakeHls.instances).toHaveLength(1);
      const instance = lastHls();
      expect(instance.constructorArgs).toEqual([]);
      expect(instance.calls).toEqual(['loadSource', 'attachMedia']);
      expect(instance.source).toBe(streamUrl);
      expect(instance.media).toBe(video);
      expect(video.getAttribute('src')).toBeNull();
    } else {
      expect(FakeHls.instances).toHaveLength(0);
      expect(video.getAttribute('src')).toBe(streamUrl);
    }
  });

  it('hands an HLS stream to the video element when the library reports no support', () => {
    FakeHls.supported = false;
    const { video } = renderPlayer({ type: 'hls', streamUrl: LIVE_URL });
    expect(FakeHls.instances).toHaveLength(0);
    expect(video.getAttribute('src')).toBe(LIVE_URL);
    expect(logSpy).toHaveBeenCalledWith(
      'Playing direct source:',
      'http://127.0.0.1:8080/live/***/***/101.m3u8',
    );
  });

  it('logs the direct source with the credentials masked and nowhere else', () => {
    renderPlayer({
      type: 'vod',
      streamUrl: 'http://127.0.0.1:8080/series/spaced/p a@s/s+w:rd/77.mkv',
    });
    expect(logSpy).toHaveBeenCalledWith(
      'Playing direct source:',
      'http://127.0.0.1:8080/series/***/***/77.mkv',
    );
    const text = allConsoleText();
    expect(text).not.toContain('spaced');
    expect(text).not.toContain('s+w:rd');
  });
});

describe('start of playback', () => {
  it.each([
    [754.2, 754.2],
    [0, 0],
  ])('HLS: on the parsed manifest resumes at %s and plays', (initialPosition, expected) => {
    const { video } = renderPlayer({ initialPosition });
    expect(playSpy).not.toHaveBeenCalled();
    act(() => lastHls().emit('hlsManifestParsed'));
    expect(video.currentTime).toBe(expected);
    expect(playSpy).toHaveBeenCalledTimes(1);
  });

  it.each([
    [754.2, 754.2],
    [0, 0],
  ])('direct: on loaded metadata resumes at %s and plays', (initialPosition, expected) => {
    const { video } = renderPlayer({ type: 'vod', streamUrl: FILM_URL, initialPosition });
    expect(playSpy).not.toHaveBeenCalled();
    act(() => {
      video.dispatchEvent(new Event('loadedmetadata'));
    });
    expect(video.currentTime).toBe(expected);
    expect(playSpy).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['hls', LIVE_URL, 'Auto-play blocked'],
    ['vod', FILM_URL, 'Playback failed'],
  ])('a refused play() on the %s path is logged and progress still starts', async (type, streamUrl, line) => {
    vi.useFakeTimers();
    const refusal = new DOMException('play() failed because the user did not interact', 'NotAllowedError');
    playSpy.mockRejectedValue(refusal);
    const onProgress = vi.fn();
    const { video } = renderPlayer({ type, streamUrl, onProgress });
    setDuration(video, 600);
    await act(async () => {
      if (type === 'hls') lastHls().emit('hlsManifestParsed');
      else video.dispatchEvent(new Event('loadedmetadata'));
    });
    const spy = line === 'Auto-play blocked' ? logSpy : errorSpy;
    expect(spy).toHaveBeenCalledWith(line, refusal);
    act(() => vi.advanceTimersByTime(5000));
    expect(onProgress).toHaveBeenCalledTimes(1);
  });

  it('does nothing when the metadata arrives after the player was removed', () => {
    vi.useFakeTimers();
    const { video, unmount, props } = renderPlayer({ type: 'vod', streamUrl: FILM_URL, initialPosition: 30 });
    setDuration(video, 600);
    unmount();
    video.dispatchEvent(new Event('loadedmetadata'));
    vi.advanceTimersByTime(20_000);
    expect(playSpy).not.toHaveBeenCalled();
    expect(video.currentTime).toBe(0);
    expect(props.onProgress).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('makes one live instance under strict mode and destroys it on removal', () => {
    const view = render(
      <StrictMode>
        <Player streamUrl={LIVE_URL} title="Canal" type="hls" initialPosition={0} onClose={() => {}} />
      </StrictMode>,
    );
    expect(FakeHls.instances.filter((instance) => !instance.destroyed)).toHaveLength(1);
    view.unmount();
    expect(FakeHls.instances.every((instance) => instance.destroyed)).toBe(true);
  });
});

describe('HLS errors', () => {
  it('logs only the type, details and fatal flag of an error', () => {
    renderPlayer();
    emitErrors([['networkError', 'manifestLoadError', true]]);
    expect(errorSpy).toHaveBeenCalledWith('HLS Error:', 'networkError', 'manifestLoadError', true);
    expect(logSpy).toHaveBeenCalledWith('Fatal network error encountered, trying to recover');
    const text = allConsoleText();
    expect(text).not.toContain('demo');
    expect(text).not.toContain('secret');
  });

  it.each([
    [3, false],
    [4, true],
    [7, true],
  ])('after %s fatal network errors the panel shows: %s; each one asks to load again', (count, shown) => {
    renderPlayer();
    emitErrors(Array.from({ length: count }, () => fatalNetwork));
    expect(lastHls().calls.filter((call) => call === 'startLoad')).toHaveLength(count);
    expect(screen.queryByText('Erro na Reprodução') !== null).toBe(shown);
    if (shown) {
      expect(screen.getByText('networkError: fragLoadError')).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Recarregar App' })).toBeTruthy();
    }
  });

  it('counts errors raised one render at a time the same as errors raised together', () => {
    renderPlayer();
    for (let i = 0; i < 3; i += 1) emitErrors([fatalNetwork]);
    expect(screen.queryByText('Erro na Reprodução')).toBeNull();
    emitErrors([['mediaError', 'bufferAppendError', true]]);
    expect(screen.getByText('mediaError: bufferAppendError')).toBeTruthy();
    expect(logSpy).toHaveBeenCalledWith('Fatal media error encountered, trying to recover');
    expect(lastHls().calls.filter((call) => call === 'recoverMediaError')).toHaveLength(1);
  });

  it('keeps the panel and takes the newest text, also from a later harmless error', () => {
    renderPlayer();
    emitErrors([fatalNetwork, fatalNetwork, fatalNetwork, fatalNetwork]);
    emitErrors([['mediaError', 'bufferStalledError', false]]);
    expect(screen.getByText('Erro na Reprodução')).toBeTruthy();
    expect(screen.getByText('mediaError: bufferStalledError')).toBeTruthy();
    expect(lastHls().calls.filter((call) => call === 'startLoad')).toHaveLength(4);
  });

  it('shows nothing for errors that are not fatal, however many', () => {
    renderPlayer();
    emitErrors(
      Array.from({ length: 6 }, () => ['networkError', 'fragLoadError', false] as [string, string, boolean]),
    );
    expect(screen.queryByText('Erro na Reprodução')).toBeNull();
    expect(lastHls().calls).toEqual(['loadSource', 'attachMedia']);
  });

  it('destroys the instance for a fatal error of another type and never shows the panel', () => {
    renderPlayer();
    emitErrors([['otherError', 'internalException', true]]);
    emitErrors([fatalNetwork, fatalNetwork, fatalNetwork, fatalNetwork]);
    expect(lastHls().calls).toEqual(['loadSource', 'attachMedia', 'destroy']);
    expect(FakeHls.instances).toHaveLength(1);
    expect(screen.queryByText('Erro na Reprodução')).toBeNull();
  });

  it('shows the video element error text in a visible panel without counting it', () => {
    const { video } = renderPlayer();
    emitErrors([fatalNetwork, fatalNetwork, fatalNetwork]);
    fireEvent.error(video);
    // The event's element carries the address with the credentials: only plain values are logged.
    expect(errorSpy).toHaveBeenCalledWith('Video element error:', 'error', undefined, '');
    expect(screen.queryByText('Erro na Reprodução')).toBeNull();
    emitErrors([fatalNetwork]);
    fireEvent.error(video);
    expect(screen.getByText(VIDEO_ERROR_TEXT)).toBeTruthy();
  });

  it('shows the panel on the direct path at its first video error, which no recovery follows', () => {
    const { video } = renderPlayer({ type: 'vod', streamUrl: FILM_URL });
    expect(screen.queryByText('Erro na Reprodução')).toBeNull();
    fireEvent.error(video);
    expect(errorSpy).toHaveBeenCalledWith('Video element error:', 'error', undefined, '');
    expect(screen.getByText('Erro na Reprodução')).toBeTruthy();
    expect(screen.getByText(VIDEO_ERROR_TEXT)).toBeTruthy();
  });
});

describe('failed playlists', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const count = (name: string) => lastHls().calls.filter((call) => call === name).length;

  it('asks for a manifest that failed again, after 1, 2, 4, 8 and 8 s, and shows the panel at the fourth failure', () => {
    renderPlayer();
    for (const [failure, delay] of [1000, 2000, 4000, 8000, 8000].entries()) {
      emitErrors([['networkError', 'manifestLoadError', true]]);
      expect(logSpy).toHaveBeenCalledTimes(failure + 1);
      expect(screen.queryByText('Erro na Reprodução') !== null).toBe(failure >= 3);
      act(() => vi.advanceTimersByTime(delay - 1));
      expect(count('loadSource')).toBe(failure + 1);
      act(() => vi.advanceTimersByTime(1));
      expect(count('loadSource')).toBe(failure + 2);
    }
    expect(lastHls().source).toBe(LIVE_URL);
    expect(count('startLoad')).toBe(0);
    expect(screen.getByText('networkError: manifestLoadError')).toBeTruthy();
    expect(FakeHls.instances).toHaveLength(1);
  });

  it.each([['manifestParsingError'], ['manifestLoadTimeOut'], ['levelEmptyError'], ['levelLoadError']])(
    'loads the source again after a %s before any level has loaded',
    (details) => {
      renderPlayer();
      emitErrors([['networkError', details, true]]);
      act(() => vi.advanceTimersByTime(1000));
      expect(lastHls().calls).toEqual(['loadSource', 'attachMedia', 'loadSource']);
    },
  );

  it('once a level has loaded asks for a failed playlist with startLoad, spaced afresh after each load', () => {
    renderPlayer();
    act(() => lastHls().emit('hlsLevelLoaded'));
    emitErrors([['networkError', 'levelLoadError', true]]);
    expect(count('startLoad')).toBe(0);
    act(() => vi.advanceTimersByTime(1000));
    expect(count('startLoad')).toBe(1);
    emitErrors([['networkError', 'levelLoadTimeOut', true]]);
    act(() => vi.advanceTimersByTime(1999));
    expect(count('startLoad')).toBe(1);
    act(() => vi.advanceTimersByTime(1));
    expect(count('startLoad')).toBe(2);
    act(() => lastHls().emit('hlsLevelLoaded'));
    emitErrors([['networkError', 'levelParsingError', true]]);
    act(() => vi.advanceTimersByTime(1000));
    expect(count('startLoad')).toBe(3);
    expect(count('loadSource')).toBe(1);
  });

  it('asks for a failed segment again at once: the library has spaced its own retries', () => {
    renderPlayer();
    emitErrors([fatalNetwork]);
    expect(count('startLoad')).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ['removal', () => {}],
    ['a fatal error of another type', () => emitErrors([['otherError', 'internalException', true]])],
  ])('asks for nothing more after %s', (_case, end) => {
    const { unmount } = renderPlayer();
    emitErrors([['networkError', 'manifestLoadError', true]]);
    end();
    unmount();
    vi.advanceTimersByTime(60_000);
    expect(count('loadSource')).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('stalled playback', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const stallLines = () => logSpy.mock.calls.filter(([line]) => line === 'Playback stalled, seeking again');

  it('seeks again where a frozen start stands, twice, then counts each further stall as a fatal media error', () => {
    const { video } = renderPlayer();
    act(() => lastHls().emit('hlsManifestParsed'));
    const state = scriptMediaState(video, FROZEN_START);
    const seeks: number[] = [];
    Object.defineProperty(video, 'currentTime', {
      configurable: true,
      get: () => state.currentTime,
      set: (value: number) => seeks.push(value),
    });
    video.dispatchEvent(new Event('seeking'));
    act(() => vi.advanceTimersByTime(START_SEEK_LIMIT_MS + (STALL_SEEKS - 1) * STALL_LIMIT_MS));
    expect(seeks).toEqual([0.1, 0.1]);
    expect(stallLines()).toHaveLength(2);
    expect(errorSpy).not.toHaveBeenCalled();
    for (let stall = 1; stall <= 4; stall += 1) {
      expect(screen.queryByText('Erro na Reprodução')).toBeNull();
      act(() => vi.advanceTimersByTime(STALL_LIMIT_MS));
      expect(lastHls().calls.filter((call) => call === 'recoverMediaError')).toHaveLength(stall);
    }
    expect(errorSpy.mock.calls).toEqual(
      Array.from({ length: 4 }, () => ['HLS Error:', 'mediaError', 'bufferStalledError', true]),
    );
    expect(screen.getByText('Erro na Reprodução')).toBeTruthy();
    expect(screen.getByText('mediaError: bufferStalledError')).toBeTruthy();
    expect(seeks).toEqual([0.1, 0.1]);
  });

  it('mends a start that stays black at 0 with data from 0.02 on by seeking to the data', () => {
    const { video } = renderPlayer();
    const state = scriptMediaState(video, { ...FROZEN_START, seeking: false, currentTime: 0 });
    video.dispatchEvent(new Event('waiting'));
    act(() => vi.advanceTimersByTime(STALL_LIMIT_MS));
    expect(state.currentTime).toBe(0.02);
    expect(stallLines()).toHaveLength(1);
  });

  it.each([
    ['a paused element', { type: 'hls', streamUrl: LIVE_URL }, { paused: true }],
    ['a film on the direct path', { type: 'vod', streamUrl: FILM_URL }, {}],
  ])('leaves %s alone', (_case, props, change) => {
    const { video } = renderPlayer(props);
    const state = scriptMediaState(video, { ...FROZEN_START, ...change });
    for (const name of ['play', 'waiting', 'seeking']) video.dispatchEvent(new Event(name));
    act(() => vi.advanceTimersByTime(10 * STALL_LIMIT_MS));
    expect(state.currentTime).toBe(0.1);
    expect(stallLines()).toHaveLength(0);
    expect(errorSpy).not.toHaveBeenCalled();
  });

  it('stops watching when the player is removed', () => {
    const { video, unmount } = renderPlayer();
    scriptMediaState(video, FROZEN_START);
    video.dispatchEvent(new Event('seeking'));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    video.dispatchEvent(new Event('seeking'));
    vi.advanceTimersByTime(10 * STALL_LIMIT_MS);
    expect(stallLines()).toHaveLength(0);
  });
});

describe('progress reports', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  function startHls(duration: number, props: Partial<PlayerProps> = {}) {
    const onProgress = vi.fn();
    const view = renderPlayer({ onProgress, ...props });
    setDuration(view.video, duration);
    act(() => lastHls().emit('hlsManifestParsed'));
    return { ...view, onProgress };
  }

  it.each([
    [NaN, 0],
    [0, 0],
    [Infinity, 2],
    [1200, 2],
  ])('with a duration of %s makes %s reports in 10 s', (duration, reports) => {
    const { video, onProgress } = startHls(duration);
    video.currentTime = 42.5;
    act(() => vi.advanceTimersByTime(10_000));
    expect(onProgress).toHaveBeenCalledTimes(reports);
    for (const call of onProgress.mock.calls) expect(call).toEqual([42.5, duration]);
  });

  it('reports the same position every 5 s while paused', () => {
    const { video, onProgress } = startHls(1200);
    video.currentTime = 318.25;
    act(() => vi.advanceTimersByTime(60_000));
    expect(onProgress).toHaveBeenCalledTimes(12);
    expect(new Set(onProgress.mock.calls.map((call) => call[0]))).toEqual(new Set([318.25]));
  });

  it('reports first 5 s after the start and never on closing', () => {
    const { unmount, onProgress } = startHls(1200);
    act(() => vi.advanceTimersByTime(4000));
    unmount();
    vi.advanceTimersByTime(30_000);
    expect(onProgress).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('makes the report before a close the last one', () => {
    const { unmount, onProgress } = startHls(1200);
    act(() => vi.advanceTimersByTime(8000));
    unmount();
    vi.advanceTimersByTime(30_000);
    expect(onProgress).toHaveBeenCalledTimes(1);
  });

  it('starts no timer before the manifest or without a callback', () => {
    renderPlayer({ onProgress: vi.fn() });
    expect(vi.getTimerCount()).toBe(0);
    const { unmount } = renderPlayer({ onProgress: undefined });
    act(() => lastHls().emit('hlsManifestParsed'));
    expect(vi.getTimerCount()).toBe(0);
    unmount();
  });

  it('reports from loaded metadata on the direct path', () => {
    const onProgress = vi.fn();
    const { video } = renderPlayer({ type: 'vod', streamUrl: FILM_URL, initialPosition: 12, onProgress });
    setDuration(video, 5400);
    act(() => {
      video.dispatchEvent(new Event('loadedmetadata'));
    });
    act(() => vi.advanceTimersByTime(5000));
    expect(onProgress).toHaveBeenCalledWith(12, 5400);
  });

  it('calls the newest callback and does not restart playback when it changes', () => {
    const first = vi.fn();
    const { video, rerender, props } = startHls(1200, { onProgress: first });
    const callbacks = Array.from({ length: 3 }, () => vi.fn());
    for (const callback of callbacks) rerender(<Player {...props} onProgress={callback} />);
    act(() => vi.advanceTimersByTime(5000));
    expect(FakeHls.instances).toHaveLength(1);
    expect(lastHls().calls).toEqual(['loadSource', 'attachMedia']);
    expect(playSpy).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(callbacks[2]).toHaveBeenCalledWith(video.currentTime, 1200);
  });

  it('starts again on the same element when the address changes, keeping one instance and one timer', () => {
    const { rerender, props } = startHls(1200);
    rerender(<Player {...props} streamUrl="http://127.0.0.1:8080/live/demo/secret/102.m3u8" />);
    expect(FakeHls.instances).toHaveLength(2);
    expect(FakeHls.instances[0].destroyed).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
    act(() => lastHls().emit('hlsManifestParsed'));
    expect(vi.getTimerCount()).toBe(1);
  });
});

describe('view', () => {
  it('shows the title and calls onClose with the click of the back arrow', () => {
    const { container, props } = renderPlayer({ title: 'Filme Longo' });
    expect(screen.getByText('Filme Longo').tagName).toBe('SPAN');
    const arrow = container.querySelector('svg') as SVGSVGElement;
    fireEvent.click(arrow);
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect((props.onClose as Spy).mock.calls[0][0]).toHaveProperty('type', 'click');
  });

  it('gives the video element only its controls, autoplay and size', () => {
    const { video, container } = renderPlayer();
    expect(container.firstElementChild?.className).toBe('player-fullscreen-container');
    expect(video.parentElement?.className).toBe('player-wrapper');
    expect(video.controls).toBe(true);
    expect(video.autoplay).toBe(true);
    expect([...video.attributes].map((attribute) => attribute.name).sort()).toEqual([
      'autoplay',
      'controls',
      'style',
    ]);
    expect(video.style.width).toBe('100%');
    expect(video.style.height).toBe('100%');
    expect(video.style.backgroundColor).toBe('rgb(0, 0, 0)');
  });

  it('shows no mixed-content notice on a page served over http', () => {
    expect(window.location.protocol).toBe('http:');
    renderPlayer();
    expect(screen.queryByText(/Navegador Bloqueou/)).toBeNull();
  });

  it('writes nothing with the credentials to the console in a whole failed run', () => {
    const { video } = renderPlayer({ streamUrl: 'http://127.0.0.1:8080/live/spaced/p a@s/s+w:rd/101.m3u8' });
    emitErrors([
      fatalNetwork,
      ['mediaError', 'bufferStalledError', false],
      ['otherError', 'internalException', true],
    ]);
    fireEvent.error(video);
    const text = allConsoleText();
    expect(text).not.toContain('spaced');
    expect(text).not.toContain('p a@s');
  });
});
