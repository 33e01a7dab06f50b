import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent, type SyntheticEvent } from 'react';
import Hls, { type ErrorData, type Events } from 'hls.js';
import { ArrowLeft } from 'lucide-react';
import type { ProgressCallback } from '../browser/types';
import { maskStreamUrl } from './maskStreamUrl';
import { STALL_SEEKS, watchForStalls } from './stallWatch';
import {
  PROGRESS_INTERVAL_MS,
  isErrorPanelVisible,
  isPlaylistFailure,
  playlistRetryDelay,
  takesHlsPath,
  isMixedContentBlocked,
  isReportableDuration,
} from './playbackRules';
import { ERROR_COLOR } from '../styles/themes';

export interface PlayerProps {
  streamUrl: string;
  title?: string;
  type?: string;
  initialPosition?: number;
  onProgress?: ProgressCallback;
  onClose: (event: MouseEvent<SVGSVGElement>) => void;
}

const VIDEO_ERROR_TEXT = 'Erro de Vídeo: Verifique sua conexão ou compatibilidade de codec do servidor.';

export function Player({ streamUrl, title, type, initialPosition = 0, onProgress, onClose }: PlayerProps) {
  const [fatalErrorCount, setFatalErrorCount] = useState(0);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const progressTimerRef = useRef<ReturnType<typeof setInterval> | null>(null);
  const onProgressRef = useRef(onProgress);

  const mixedContentBlocked = isMixedContentBlocked(window.location.protocol, streamUrl);

  // The root passes a new callback at each render; playback reads it only through the reference.
  useEffect(() => {
    onProgressRef.current = onProgress;
  }, [onProgress]);

  // A layout effect: the source is set in the commit that shows the player, not after the
  // browser has painted that frame.
  useLayoutEffect(() => {
    const video = videoRef.current;
    if (!video) return undefined;
    let stopHls = () => {};
    // A run that has been cleaned up must not start playback or a timer from a late event.
    let active = true;

    const startProgress = () => {
      if (!active || !onProgressRef.current) return;
      if (progressTimerRef.current !== null) clearInterval(progressTimerRef.current);
      progressTimerRef.current = setInterval(() => {
        const element = videoRef.current;
        if (!element || !isReportableDuration(element.duration)) return;
        onProgressRef.current?.(element.currentTime, element.duration);
      }, PROGRESS_INTERVAL_MS);
    };

    if (takesHlsPath(type, streamUrl)) {
      const instance = new Hls();
      // startLoad() asks again for a level that has not loaded or a live one, never for the
      // manifest: until a level has loaded, a failed playlist is asked for by loading the
      // source again. The requests are spaced (see playlistRetryDelay).
      let levelLoaded = false;
      let playlistFailuresInARow = 0;
      let playlistRetry: ReturnType<typeof setTimeout> | undefined;
      let stopStallWatch = () => {};
      stopHls = () => {
        clearTimeout(playlistRetry);
        stopStallWatch();
        instance.destroy();
      };
      const askForPlaylistAgain = () => {
        clearTimeout(playlistRetry);
        playlistRetry = setTimeout(
          () => (levelLoaded ? instance.startLoad() : instance.loadSource(streamUrl)),
          playlistRetryDelay(playlistFailuresInARow),
        );
        playlistFailuresInARow += 1;
      };

      // Only the type, details and fatal flag are logged: the record's addresses carry the credentials.
      const handleHlsError = (_event: Events.ERROR, data: ErrorData) => {
        console.error('HLS Error:', data.type, data.details, data.fatal);
        setErrorMessage(`${data.type}: ${data.details}`);
        if (!data.fatal) return;
        setFatalErrorCount((count) => count + 1);
        switch (data.type) {
          case Hls.ErrorTypes.NETWORK_ERROR:
            console.log('Fatal network error encountered, trying to recover');
            if (isPlaylistFailure(data.details)) askForPlaylistAgain();
            else instance.startLoad();
            break;
          case Hls.ErrorTypes.MEDIA_ERROR:
            console.log('Fatal media error encountered, trying to recover');
            instance.recoverMediaError();
            break;
          default:
            stopHls();
        }
      };

      // Seeking again where the element stands completes the seek that the engine left
      // unfinished; a stall that outlasts the seeks is a fatal media error in the library's
      // own terms, and its recovery follows.
      stopStallWatch = watchForStalls(video, (position, stallsInARow) => {
        if (stallsInARow <= STALL_SEEKS) {
          console.log('Playback stalled, seeking again');
          video.currentTime = position;
          return;
        }
        handleHlsError(Hls.Events.ERROR, {
          type: Hls.ErrorTypes.MEDIA_ERROR,
          details: Hls.ErrorDetails.BUFFER_STALLED_ERROR,
          fatal: true,
          error: new Error('the video stands still on buffered data'),
        });
      });

      instance.loadSource(streamUrl);
      instance.attachMedia(video);
      instance.on(Hls.Events.MANIFEST_PARSED, () => {
        if (initialPosition > 0) video.currentTime = initialPosition;
        const attempt = video.play();
        if (attempt) attempt.catch((refusal: unknown) => console.log('Auto-play blocked', refusal));
        startProgress();
      });
      instance.on(Hls.Events.LEVEL_LOADED, () => {
        levelLoaded = true;
        playlistFailuresInARow = 0;
      });
      instance.on(Hls.Events.ERROR, handleHlsError);
    } else {
      console.log('Playing direct source:', maskStreamUrl(streamUrl));
      video.src = streamUrl;
      video.onloadedmetadata = () => {
        if (!active) return;
        if (initialPosition > 0) video.currentTime = initialPosition;
        const attempt = video.play();
        if (attempt) attempt.catch((refusal: unknown) => console.error('Playback failed', refusal));
        startProgress();
      };
    }

    return () => {
      active = false;
      stopHls();
      if (progressTimerRef.current !== null) {
        clearInterval(progressTimerRef.current);
        progressTimerRef.current = null;
      }
    };
  }, [streamUrl, type, initialPosition]);

  const handleVideoError = (event: SyntheticEvent<HTMLVideoElement>) => {
    // Not the event itself: its element holds the address with the credentials.
    const failure = event.currentTarget.error;
    console.error('Video element error:', event.type, failure?.code, failure?.message ?? '');
    setErrorMessage(VIDEO_ERROR_TEXT);
  };

  return (
    <div className="player-fullscreen-container">
      <div
        style={{
          position: 'absolute',
          top: '20px',
          left: '20px',
          zIndex: 10,
          display: 'flex',
          alignItems: 'center',
          gap: '12px',
          background: 'rgba(0,0,0,0.5)',
          padding: '10px 16px',
          borderRadius: '8px',
          backdropFilter: 'blur(10px)',
        }}
      >
        <ArrowLeft size={24} style={{ cursor: 'pointer' }} onClick={onClose} />
        <span style={{ fontSize: '18px', fontWeight: 600 }}>{title}</span>
      </div>

      <div
        className="player-wrapper"
        style={{ position: 'relative', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
      >
        {mixedContentBlocked && (
          <div
            style={{
              position: 'absolute',
              zIndex: 20,
              background: 'rgba(255, 42, 133, 0.95)',
              padding: '24px',
              borderRadius: '16px',
              maxWidth: '500px',
              textAlign: 'center',
              color: 'white',
              boxShadow: '0 10px 40px rgba(0,0,0,0.8)',
            }}
          >
            <h3 style={{ marginBottom: '12px', fontSize: '18px', fontWeight: 'bold' }}>
              {'\u26A0\uFE0F Navegador Bloqueou o Vídeo'}
            </h3>
            <p style={{ fontSize: '14px', lineHeight: 1.5, marginBottom: '16px' }}>
              {
                'O sistema foi carregado num protocolo seguro (HTTPS), mas o seu servidor IPTV fornece canais e filmes usando protocolo inseguro (HTTP). O seu navegador (Chrome/Edge/Safari) '
              }
              <b>proibiu a reprodução</b>.
            </p>
            <div
              style={{
                background: 'rgba(0,0,0,0.3)',
                padding: '16px',
                borderRadius: '8px',
                fontSize: '13.5px',
                textAlign: 'left',
                lineHeight: 1.6,
              }}
            >
              <strong>Como resolver agora mesmo:</strong>
              <br />
              {'1. Clique no ícone de "Configurações" ou '}
              <b>{'Cadeado \u{1F512}'}</b>
              {' perto do endereço do site lá em cima.'}
              <br />
              {'2. Vá em '}
              <b>Configurações do site</b>.
              <br />
              {'3. Role para baixo até achar '}
              <b>Conteúdo Inseguro</b>
              {' e troque para '}
              <b>Permitir</b>.
              <br />
              4. Aperte F5 para recarregar a página!
            </div>
          </div>
        )}

        <video
          ref={videoRef}
          controls
          autoPlay
          style={{ width: '100%', height: '100%', backgroundColor: '#000' }}
          onError={handleVideoError}
        />

        {isErrorPanelVisible(errorMessage, fatalErrorCount, !takesHlsPath(type, streamUrl)) && (
          <div
            style={{
              position: 'absolute',
              top: '50%',
              left: '50%',
              transform: 'translate(-50%, -50%)',
              textAlign: 'center',
              background: 'rgba(0,0,0,0.8)',
              padding: '20px',
              borderRadius: '12px',
              border: `1px solid ${ERROR_COLOR}`,
              color: '#fff',
              zIndex: 20,
            }}
          >
            <p style={{ color: ERROR_COLOR, fontWeight: 600, marginBottom: '8px' }}>Erro na Reprodução</p>
            <p style={{ fontSize: '14px', marginBottom: '16px' }}>{errorMessage}</p>
            <button
              onClick={() => window.location.reload()}
              style={{
                padding: '8px 16px',
                background: 'var(--accent-color)',
                color: '#fff',
                border: 'none',
                borderRadius: '8px',
                cursor: 'pointer',
              }}
            >
              Recarregar App
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
