import { describe, expect, it } from 'vitest';
import { maskStreamUrl } from './maskStreamUrl';

describe('maskStreamUrl', () => {
  it.each([
    ['http://127.0.0.1:8080/movie/demo/secret/55.mp4', 'http://127.0.0.1:8080/movie/***/***/55.mp4'],
    ['http://panel.example:80/live/demo/secret/123.m3u8', 'http://panel.example:80/live/***/***/123.m3u8'],
    ['https://panel.example/series/demo/secret/77.mkv', 'https://panel.example/series/***/***/77.mkv'],
    // A server address with a path of its own keeps it.
    ['http://panel.example/iptv/movie/demo/secret/55.mp4', 'http://panel.example/iptv/movie/***/***/55.mp4'],
    // Passwords are put into stream addresses as typed: "/", "@", "?", "#" and spaces included.
    ['http://127.0.0.1:8080/movie/spaced/p a@s/s+w:rd/55.mp4', 'http://127.0.0.1:8080/movie/***/***/55.mp4'],
    ['http://127.0.0.1:8080/movie/demo/a?b#c/55.mp4', 'http://127.0.0.1:8080/movie/***/***/55.mp4'],
    ['http://127.0.0.1:8080/movie/demo//55.mp4', 'http://127.0.0.1:8080/movie/***/***/55.mp4'],
    // A user name that looks like a route segment.
    ['http://127.0.0.1:8080/movie/series/secret/55.mp4', 'http://127.0.0.1:8080/movie/***/***/55.mp4'],
    // A server typed without a scheme.
    ['192.168.1.5:8080/movie/demo/secret/55.mp4', '192.168.1.5:8080/movie/***/***/55.mp4'],
    // Credentials in the authority are hidden as well.
    [
      'http://demo:secret@panel.example/movie/demo/secret/55.mp4',
      'http://***@panel.example/movie/***/***/55.mp4',
    ],
  ])('masks %s', (address, masked) => {
    expect(maskStreamUrl(address)).toBe(masked);
  });

  it.each([
    ['http://127.0.0.1:8080/get.php?username=demo&password=secret', 'http://127.0.0.1:8080/***'],
    ['http://127.0.0.1:8080?username=demo&password=secret', 'http://127.0.0.1:8080/***'],
    ['http://127.0.0.1:8080/demo/secret/55.mp4', 'http://127.0.0.1:8080/***'],
    ['http://127.0.0.1:8080/movie/secret/55.mp4', 'http://127.0.0.1:8080/***'],
    ['http://127.0.0.1:8080/movie/demo/secret', 'http://127.0.0.1:8080/***'],
    ['http://127.0.0.1:8080/55.mp4#demo:secret', 'http://127.0.0.1:8080/***'],
    ['demo/secret/55.mp4', '/***'],
    ['', '/***'],
  ])('keeps only the origin of %s', (address, masked) => {
    expect(maskStreamUrl(address)).toBe(masked);
  });
});
