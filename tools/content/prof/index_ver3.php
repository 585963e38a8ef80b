<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width={{width}}, initial-scale=1">
<title>토르베인의 다른 게임</title>
<style>
  html, body { margin: 0; padding: 0; }
  body { width: {{width}}px; min-height: {{height}}px; background: #f5e6c8; color: #3b2314;
         font-family: "NanumSquareRound", "나눔스퀘어라운드", "NanumGothic", sans-serif; word-break: keep-all; }
  .page { width: {{inner}}px; padding: 10px; }
  h1 { margin: 4px 6px 2px 6px; font-size: 24px; line-height: 1.3; }
  .sub { margin: 0 6px 8px 6px; font-size: 16px; color: #5a3420; }
  .grid { border-collapse: collapse; table-layout: fixed; }
  .grid td { vertical-align: top; padding: 6px; text-align: center; }
  a.game { display: block; background: #fff3de; border: 3px solid #3b2314; border-radius: 18px; padding: 10px 6px;
           text-decoration: none; color: #3b2314; }
  a.game img { display: block; margin: 0 auto 6px auto; }
  a.game .name { display: block; font-size: 19px; font-weight: bold; line-height: 1.3; }
  a.game .pitch { display: block; font-size: 15px; line-height: 1.4; color: #5a3420; }
  .foot { margin: 10px 6px 0 6px; font-size: 14px; color: #5a3420; }
  .foot a { color: #7b4a2d; }
</style>
</head>
<body>
<div class="page">
<h1>토르베인의 다른 게임</h1>
<p class="sub">{{sub}}</p>
{{grid_html}}
<p class="foot">모든 게임은 무료예요. <a href="/app_p/privacy.html">개인정보 처리방침</a></p>
</div>
</body>
</html>
