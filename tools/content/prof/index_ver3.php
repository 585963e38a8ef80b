<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>펠모 스튜디오의 다른 게임</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #fdf3e4; color: #3b2314; }
  h1 { font-size: 22px; margin: 12px; }
  li { margin: 6px 0; }
  a { color: #b0461b; }
</style>
</head>
<body>
<h1>펠모 스튜디오의 다른 게임</h1>
<p>초콜릿 공장이 마음에 드셨다면 이 게임들도 좋아하실 거예요.</p>
<ul>
  <li><a href="/api_v1/review.php">펠모리아 평가하기</a> — 별 다섯 개면 공장장이 춤을 춰요</li>
  <li><a href="/kakao/">캔디 항구</a> — 사탕을 실어 나르는 작은 배 이야기</li>
  <li><a href="/api_v1/fb.php">쿠키 숲</a> — 숲속 오븐에서 쿠키를 구워요</li>
</ul>
<p>언제나 플레이해 주셔서 고맙습니다.</p>
</body>
</html>
