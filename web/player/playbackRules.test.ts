import { describe, expect, it } from 'vitest';
import {
  isErrorPanelVisible,
  isHlsStream,
  isMixedContentBlocked,
  isPlaylistFailure,
  isReportableDuration,
  playlistRetryDelay,
} from './playbackRules';

describe('isHlsStream', () => {
  it.each([
    ['hls', 'http://h/live/u/p/1.m3u8', true],
    ['live', 'http://h/live/u/p/1.mp4', true],
    ['vod', 'http://h/movie/u/p/1.M3U8', true],
    ['vod', 'http://h/movie/u/p/1.mp4?list=.m3u8', true],
    ['vod', 'http://h/movie/u/p/1.mkv', false],
    ['vod', 'http://h/movie/u/p/1.mp4', false],
    ['HLS', 'http://h/movie/u/p/1.mp4', false],
    [undefined, 'http://h/movie/u/p/1.mp4', false],
  ])('type %s with %s: %s', (type, url, expected) => {
    expect(isHlsStream(type, url)).toBe(expected);
  });
});

describe('isMixedContentBlocked', () => {
  it.each([
    ['https:', 'http://h/live/u/p/1.m3u8', true],
    ['https:', 'HTTP://h/live/u/p/1.m3u8', false],
    ['https:', 'https://h/live/u/p/1.m3u8', false],
    ['https:', '', false],
    ['https:', undefined, false],
    ['http:', 'http://h/live/u/p/1.m3u8', false],
    ['yarelo:', 'http://h/live/u/p/1.m3u8', false],
  ])('page %s with %s: %s', (protocol, url, expected) => {
    expect(isMixedContentBlocked(protocol, url)).toBe(expected);
  });
});

describe('isReportableDuration', () => {
  it.each([
    [NaN, false],
    [0, false],
    [Infinity, true],
    [0.04, true],
    [5400, true],
  ])('%s: %s', (duration, expected) => {
    expect(isReportableDuration(duration)).toBe(expected);
  });
});

describe('isErrorPanelVisible', () => {
  it.each([
    [null, 9, false, false],
    ['networkError: fragLoadError', 3, false, false],
    ['networkError: fragLoadError', 4, false, true],
    [null, 0, true, false],
    ['Erro de Vídeo', 0, true, true],
  ])('%s after %s fatal errors, direct playback %s: %s', (message, count, direct, expected) => {
    expect(isErrorPanelVisible(message, count, direct)).toBe(expected);
  });
});

describe('isPlaylistFailure', () => {
  it.each([
    ['manifestLoadError', true],
    ['manifestLoadTimeOut', true],
    ['manifestParsingError', true],
    ['levelLoadError', true],
    ['levelLoadTimeOut', true],
    ['levelParsingError', true],
    ['levelEmptyError', true],
    ['audioTrackLoadError', true],
    ['subtitleTrackLoadTimeOut', true],
    ['fragLoadError', false],
    ['fragLoadTimeOut', false],
    ['keyLoadError', false],
    ['bufferStalledError', false],
  ])('%s: %s', (details, expected) => {
    expect(isPlaylistFailure(details)).toBe(expected);
  });
});

describe('playlistRetryDelay', () => {
  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [3, 8000],
    [4, 8000],
    [50, 8000],
  ])('after %s failures in a row: %s ms', (failures, delay) => {
    expect(playlistRetryDelay(failures)).toBe(delay);
  });
});
