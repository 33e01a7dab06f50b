// Stored records that the tests seed into an account's history.

/** The fake panel's film i (from 0) as a recent or continue-watching record stores it. */
export const filmRecord = (panelUrl: string, i: number) => ({
  id: 1000001 + i,
  stream_id: 1000001 + i,
  title: `Filme ${i + 1}`,
  name: `Filme ${i + 1}`,
  type: 'vod',
  cover: `${panelUrl}/images/vod/${1000001 + i}.png`,
});
