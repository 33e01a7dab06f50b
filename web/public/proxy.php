<?php
// Relay for provider API calls of the page when it is served by an ordinary web server:
// performs the call on the server's side and hands the answer back to any origin.
//
// Only provider API addresses (http or https, last path segment player_api.php, no user
// information) are fetched, redirects included, so the relay cannot be used to read arbitrary
// pages of other hosts or of the server's own network, nor to run other scripts there.

header('Access-Control-Allow-Origin: *');
header('Access-Control-Allow-Methods: GET, POST, OPTIONS');
header('Access-Control-Allow-Headers: Content-Type');

const RELAY_TIME_LIMIT_SECONDS = 30;
const RELAY_MAX_REDIRECTS = 5;
const RELAY_API_SEGMENT = 'player_api.php';

function relay_fail(int $status, string $message): void
{
    http_response_code($status);
    echo json_encode(['error' => $message], JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
    exit;
}

// The query as it arrived, in order, with decoded names and values. Parsed by hand because
// PHP's own parsing reorders nothing but renames keys holding "." or " " and nests "[...]".
function relay_query_pairs(string $query): array
{
    $pairs = [];
    foreach (explode('&', $query) as $part) {
        if ($part === '') {
            continue;
        }
        $eq = strpos($part, '=');
        $name = urldecode($eq === false ? $part : substr($part, 0, $eq));
        $value = $eq === false ? '' : urldecode(substr($part, $eq + 1));
        $pairs[] = [$name, $value];
    }
    return $pairs;
}

// The address to fetch, rebuilt from the parts that were checked so that curl cannot read it
// differently, or the reason it is refused: [address, null] or [null, reason].
function relay_checked_address(string $url): array
{
    // PHP's URL parser would turn them into "_", and curl refuses a NUL with an exception.
    if (preg_match('/[\x00-\x1F\x7F]/', $url)) {
        return [null, 'Malformed target URL'];
    }
    $parts = parse_url($url);
    if ($parts === false || !isset($parts['scheme'], $parts['host'])) {
        return [null, 'Malformed target URL'];
    }
    $scheme = strtolower($parts['scheme']);
    if ($scheme !== 'http' && $scheme !== 'https') {
        return [null, 'Protocol "' . $scheme . '" not supported'];
    }
    // curl would send them upstream as Basic authentication.
    if (isset($parts['user']) || isset($parts['pass'])) {
        return [null, 'Addresses with user information are not relayed'];
    }
    // A server runs "/x.php/player_api.php" as the script x.php (the rest is path info), so no
    // earlier segment may name a script: decoded, as the server decodes it, and without the
    // trailing dots and spaces that Windows drops from file names.
    $path = $parts['path'] ?? '';
    $segments = explode('/', rawurldecode($path));
    if (array_pop($segments) !== RELAY_API_SEGMENT) {
        return [null, 'Only provider API addresses are relayed'];
    }
    foreach ($segments as $segment) {
        if (str_ends_with(strtolower(rtrim($segment, '. ')), '.php')) {
            return [null, 'Only provider API addresses are relayed'];
        }
    }
    $address = $scheme . '://' . $parts['host'] . (isset($parts['port']) ? ':' . $parts['port'] : '') . $path;
    if (isset($parts['query'])) {
        $address .= '?' . $parts['query'];
    }
    return [$address, null];
}

if (($_SERVER['REQUEST_METHOD'] ?? 'GET') === 'OPTIONS') {
    http_response_code(200);
    exit;
}

$target = null;
$forward = [];
foreach (relay_query_pairs($_SERVER['QUERY_STRING'] ?? '') as [$name, $value]) {
    if ($name === 'target') {
        $target ??= $value;
    } else {
        $forward[] = urlencode($name) . '=' . urlencode($value);
    }
}

// Lenient: characters outside the alphabet are skipped and missing padding is tolerated.
$url = $target === null ? '' : base64_decode($target, false);
if ($url === false || $url === '') {
    relay_fail(400, 'No target URL provided');
}

if ($forward) {
    $url .= (strpos($url, '?') === false ? '?' : '&') . implode('&', $forward);
}

// Redirects are followed here rather than by curl so that every hop is checked.
$deadline = microtime(true) + RELAY_TIME_LIMIT_SECONDS;
$redirects = 0;
while (true) {
    [$address, $refusal] = relay_checked_address($url);
    if ($refusal !== null) {
        relay_fail(500, $refusal);
    }
    $remainingMs = (int) (($deadline - microtime(true)) * 1000);
    if ($remainingMs <= 0) {
        relay_fail(500, 'Operation timed out after ' . (RELAY_TIME_LIMIT_SECONDS * 1000) . ' milliseconds');
    }

    $ch = curl_init();
    curl_setopt_array($ch, [
        CURLOPT_URL => $address,
        CURLOPT_HTTPGET => true,
        CURLOPT_RETURNTRANSFER => true,
        CURLOPT_FOLLOWLOCATION => false,
        CURLOPT_TIMEOUT_MS => $remainingMs,
        CURLOPT_CONNECTTIMEOUT_MS => $remainingMs,
        CURLOPT_SSL_VERIFYPEER => true,
        CURLOPT_SSL_VERIFYHOST => 2,
        CURLOPT_PROTOCOLS => CURLPROTO_HTTP | CURLPROTO_HTTPS,
        CURLOPT_REDIR_PROTOCOLS => CURLPROTO_HTTP | CURLPROTO_HTTPS,
    ]);
    $body = curl_exec($ch);
    if ($body === false) {
        $error = curl_error($ch);
        curl_close($ch);
        relay_fail(500, $error);
    }
    $status = (int) curl_getinfo($ch, CURLINFO_RESPONSE_CODE);
    $next = curl_getinfo($ch, CURLINFO_REDIRECT_URL);
    curl_close($ch);

    if ($status >= 300 && $status < 400 && is_string($next) && $next !== '') {
        if (++$redirects > RELAY_MAX_REDIRECTS) {
            relay_fail(500, 'Maximum (' . RELAY_MAX_REDIRECTS . ') redirects followed');
        }
        $url = $next;
        continue;
    }
    break;
}

http_response_code($status);
header('Content-Type: application/json');
echo $body;
